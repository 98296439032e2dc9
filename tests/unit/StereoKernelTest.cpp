// The two-channel filter loops and the oversampler against the framework's own
// filters and oversampler run beside them, bit for bit: each piece alone, then
// the whole processor rendered both ways.
#include "ProcessorFixture.h"

#include "bench/ChainSettings.h"

#include "dsp/API5500.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DriftSource.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/StereoKernels.h"

#include <string>
#include <vector>

namespace
{
    using Path = StereoKernels::Path;

    using TestSupport::expectSameBits;
    using TestSupport::sameBits;

    // Selects a path for the life of the object, then goes back to the default.
    struct ScopedPath
    {
        // The path is a global setting of StereoKernels, so it stays selected for everything run
        // while this object lives.
        explicit ScopedPath (Path p)   { StereoKernels::setPath (p); }
        // Always goes back to the vector path, the one the tests here treat as the default.
        ~ScopedPath()                  { StereoKernels::setPath (Path::vector); }
    };

    // The paths of our own loops: the vector one where the build has it.
    std::vector<Path> ownPaths()
    {
        // The scalar path is always tested; the framework path is never among these, since it is
        // what they are compared with.
        std::vector<Path> paths { Path::scalar };

        if (StereoKernels::hasVectorPath())
            paths.push_back (Path::vector);

        return paths;
    }

    // Used only to label failures; any path other than vector and scalar is named framework.
    const char* nameOf (Path p)   { return p == Path::vector ? "vector" : p == Path::scalar ? "scalar" : "framework"; }

    // Runs something that draws from the drift's generator, from a given seed,
    // so that two sections compared with each other draw the same values.
    template <typename Draw>
    void drawAlike (int seed, Draw&& draw)
    {
        // Both sections take the same seed before their draw, so the second draws exactly what the
        // first drew; seed 5 reseeds with 1005 each time.
        DriftSource::seed ((juce::uint64) (1000 + seed));
        draw();
    }

    // Noise with a few blocks of silence and tiny values, so the memory flush
    // after a block has something to do.
    juce::AudioBuffer<double> signalBlock (int channels, int samples, int index)
    {
        // Seeded by the block index, so the input and expected copies of a block, and the same
        // block in another case, hold the same noise.
        auto block = TestSupport::noise<double> (channels, samples, 100 + index, 0.8);

        // Blocks 3, 8, 13 and so on are silent, and blocks 4, 9, 14 and so on are scaled by 1e-9.
        if (index % 5 == 3)
            block.clear();
        else if (index % 5 == 4)
            block.applyGain (1.0e-9);

        return block;
    }
}

//==============================================================================
// The biquad against the framework's filter (types 0 to 2) and the peaking
// filter's own loop (type 3), with the coefficients each block is run with.
TEST (StereoKernels, BiquadMatchesTheFrameworkFilterBitForBit)
{
    for (auto path : ownPaths())
    {
        ScopedPath scoped (path);

        for (int type = 0; type < 4; ++type)
        {
            for (int channels : { 1, 2, 3 })
            {
                const auto what = std::string (nameOf (path)) + ", type " + std::to_string (type)
                                + ", " + std::to_string (channels) + " channels";
                const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

                BiquadFilter filter (type);
                filter.prepare (spec);
                filter.setFrequency (type == 0 ? 9000.0f : 700.0f, 1300.0f);
                filter.setQ (1.7f, 0.6f);
                filter.setGain (2.5f, 0.4f);

                // One framework filter and one peaking loop per channel, each prepared for mono
                // and given, before each block, the coefficients the filter under test reports for
                // that channel.
                juce::dsp::IIR::Filter<double> iir[2];
                PeakingBiquad peaking[2];

                for (int c = 0; c < 2; ++c)
                {
                    // Identity coefficients only give the filter a coefficient object; its raw
                    // values are overwritten before every block.
                    iir[c].coefficients = new juce::dsp::IIR::Coefficients<double> (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
                    iir[c].prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
                    peaking[c].prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
                }

                for (int b = 0; b < 40; ++b)
                {
                    // A glide that starts now and then, and blocks of every length.
                    if (b % 13 == 5)
                        filter.setFrequency (type == 0 ? 15000.0f : 2500.0f, 300.0f);

                    // Lengths cover the whole range: block 0 has 1 sample, block 1 has 38, block
                    // 14 has 1 + 518 % 512 = 7.
                    const auto length = 1 + (b * 37) % 512;
                    auto input = signalBlock (channels, length, b);
                    auto expected = input;

                    // Only the first two channels get a reference, so with three channels the
                    // third channel of expected stays the input and the filter under test must
                    // leave it as it is.
                    for (int c = 0; c < juce::jmin (2, channels); ++c)
                    {
                        const auto k = filter.getCoefficients (c);
                        juce::dsp::AudioBlock<double> block (expected);
                        auto one = block.getSingleChannelBlock ((size_t) c);

                        if (type == 3)
                        {
                            for (int i = 0; i < 3; ++i)
                                peaking[c].coefficients[(size_t) i] = k[(size_t) i];

                            // The peaking loop takes the two feedback values with the opposite
                            // sign from the ones getCoefficients gives, so they are negated.
                            peaking[c].coefficients[3] = -k[3];
                            peaking[c].coefficients[4] = -k[4];
                            peaking[c].process (juce::dsp::ProcessContextReplacing<double> (one));
                        }
                        else
                        {
                            // The five values are copied over the framework's raw coefficients in
                            // the order getCoefficients gives them.
                            std::copy (k.begin(), k.end(), iir[c].coefficients->getRawCoefficients());
                            iir[c].process (juce::dsp::ProcessContextReplacing<double> (one));
                        }
                    }

                    // The filter under test runs every channel of input in one call, after the
                    // references ran channel by channel on expected.
                    filter.process (input);
                    expectSameBits (input, expected, what + ", block " + std::to_string (b));
                }
            }
        }
    }
}

//==============================================================================
TEST (StereoKernels, SteppedFilterMatchesTheFrameworkFilterBitForBit)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (auto path : ownPaths())
    {
        ScopedPath scoped (path);

        for (auto type : { Type::lowpass, Type::highpass, Type::bandpass })
        {
            for (int channels : { 1, 2 })
            {
                const auto what = std::string (nameOf (path)) + ", type " + std::to_string ((int) type)
                                + ", " + std::to_string (channels) + " channels";
                // Unlike the biquad test, the specification carries the real channel count, so
                // both filters run every channel.
                const juce::dsp::ProcessSpec spec { 96000.0, 512, (juce::uint32) channels };

                StateVariableFilter ours;
                juce::dsp::StateVariableTPTFilter<double> theirs;

                ours.setType (type);
                theirs.setType (type);
                ours.prepare (spec);
                theirs.prepare (spec);

                for (int b = 0; b < 30; ++b)
                {
                    // New settings every few blocks, as the drift and the steps give them.
                    if (b % 4 == 0)
                    {
                        // Settings change at blocks 0, 4, ..., 28: the cutoff goes from 30 Hz to
                        // 30 + 1700 × 28 = 47630 Hz, just under half the 96 kHz rate, and the
                        // resonance from 0.5 to 4.14.
                        const auto cutoff = 30.0 + 1700.0 * b;
                        const auto resonance = 0.5 + 0.13 * b;
                        ours.setCutoffFrequency (cutoff);
                        theirs.setCutoffFrequency (cutoff);
                        ours.setResonance (resonance);
                        theirs.setResonance (resonance);
                    }

                    // Block lengths from 1 to 512: block 10 has 1 + 530 % 512 = 19 samples.
                    auto input = signalBlock (channels, 1 + (b * 53) % 512, b);
                    auto expected = input;

                    juce::dsp::AudioBlock<double> block (expected);
                    theirs.process (juce::dsp::ProcessContextReplacing<double> (block));
                    ours.process (input);

                    expectSameBits (input, expected, what + ", block " + std::to_string (b));
                }
            }
        }
    }
}

//==============================================================================
// While its gain holds still the section runs both channels in one loop; the
// sample-by-sample loop (the reference path) must give the same bits, in every
// output mode, with a rising and a negative gain, through a glide and after it.
TEST (StereoKernels, SteadySectionMatchesTheSampleLoopBitForBit)
{
    // No ScopedPath here: the path is switched around each block, since the reference section must
    // run on the framework path.
    for (auto path : ownPaths())
    {
        for (int mode = 0; mode < 6; ++mode)
        {
            for (double gain : { 1.377, -0.4 })
            {
                const auto what = std::string (nameOf (path)) + ", mode " + std::to_string (mode)
                                + ", gain " + std::to_string (gain);

                // Both sections are set up alike; the names only tell them apart.
                API5500<double> ours ("ours"), theirs ("theirs");

                for (auto* s : { &ours, &theirs })
                {
                    s->mode = mode;
                    s->prepare ({ 44100.0, 512, 2 });
                    // Modes 2 and up are set at 3000 Hz, modes 0 and 1 at 180 Hz.
                    s->setFrequency (mode >= 2 ? 3000.0 : 180.0);
                    s->setQ (1.41);
                    s->useRamp = true;
                    s->driftPercent = 8.0;
                    // setGain draws from the drift's generator, so each section is reseeded from
                    // the mode before it draws.
                    drawAlike (mode, [s, gain] { s->setGain (gain); });
                }

                for (int b = 0; b < 40; ++b)
                {
                    // The drift draws new gains now and then: both glide to the same ones.
                    if (b == 5 || b == 12)
                        for (auto* s : { &ours, &theirs })
                            drawAlike (b, [s] { s->timerCallback (s->timerId); });

                    // Full 512-sample blocks, the size prepared, with the silent and tiny blocks
                    // among them.
                    auto input = signalBlock (2, 512, b);
                    auto expected = input;

                    // The path is global, so it is switched right before each section runs: the
                    // framework path for the reference, then the path under test.
                    StereoKernels::setPath (Path::framework);
                    theirs.process (expected);
                    StereoKernels::setPath (path);
                    ours.process (input);

                    expectSameBits (input, expected, what + ", block " + std::to_string (b));

                    // Each section's two state values per channel must match too, so a difference
                    // that has not yet reached the output still fails.
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < 2; ++k)
                            ASSERT_TRUE (sameBits (ours.getState (c, k), theirs.getState (c, k))) << what;
                }

                // The glide has arrived by now, so the last blocks ran the steady loop.
                EXPECT_EQ (ours.getCurrentRampGain(), ours.getRampTarget()) << what;
                // Puts back the default before the next case.
                StereoKernels::setPath (Path::vector);
            }
        }
    }
}

//==============================================================================
// Filters run in one pass give what they give one after the other on the
// framework's filters: runs of one form, forms mixed, glides in some of them.
TEST (StereoKernels, CascadeMatchesTheFiltersOneAfterTheOther)
{
    // The numbers are filter types; every list must fit BiquadFilter::maximumCascade, the size of
    // the pointer array below, and the longest has 12.
    const std::vector<std::vector<int>> cascades {
        { 2 }, { 2, 2 }, { 3, 3, 3 }, { 2, 3, 2 }, { 0, 1, 3 }, { 3, 2 },
        { 2, 2, 2, 2, 2, 3, 3, 3, 3 }, { 3, 2, 3, 2, 2, 2, 2, 2, 2, 3, 3, 3 }
    };

    for (auto path : ownPaths())
    {
        for (auto& types : cascades)
        {
            for (int channels : { 1, 2 })
            {
                auto what = std::string (nameOf (path)) + ", " + std::to_string (channels) + " channels, types";

                for (auto t : types)
                    what += " " + std::to_string (t);

                // Twin lists built the same way: ours runs as one cascade, theirs filter by
                // filter.
                std::vector<std::unique_ptr<BiquadFilter>> ours, theirs;

                for (size_t i = 0; i < types.size(); ++i)
                {
                    for (auto* set : { &ours, &theirs })
                    {
                        auto filter = std::make_unique<BiquadFilter> (types[i]);
                        filter->prepare ({ 44100.0, 512, 2 });
                        // Each position gets its own settings: position 0 at 300 and 500, position
                        // 2 at 4300 and 2500.
                        filter->setFrequency (300.0f + 2000.0f * (float) i, 500.0f + 1000.0f * (float) i);
                        filter->setQ (0.8f + (float) i, 1.2f);
                        // Even positions get a gain of 2 and odd ones 0.3.
                        filter->setGain (i % 2 == 0 ? 2.0f : 0.3f);
                        set->push_back (std::move (filter));
                    }
                }

                for (int b = 0; b < 30; ++b)
                {
                    // Only the last filter of each list gets the two-argument setGain, so from
                    // block 7 the cascade holds one gliding filter among steady ones.
                    if (b == 7)
                        for (auto* set : { &ours, &theirs })
                            set->back()->setGain (1.5f, 0.5f);

                    // Block 18, for instance, has 1 + 522 % 512 = 11 samples.
                    auto input = signalBlock (channels, 1 + (b * 29) % 512, b);
                    auto expected = input;

                    // The references run one after the other on the same buffer, each taking the
                    // previous one's output.
                    StereoKernels::setPath (Path::framework);
                    for (auto& f : theirs)
                        f->process (expected);

                    StereoKernels::setPath (path);
                    // Only the first ours.size() entries are filled and passed on.
                    BiquadFilter* filters[BiquadFilter::maximumCascade];
                    for (size_t i = 0; i < ours.size(); ++i)
                        filters[i] = ours[i].get();
                    BiquadFilter::processCascade (filters, (int) ours.size(), input);

                    expectSameBits (input, expected, what + ", block " + std::to_string (b));
                }

                StereoKernels::setPath (Path::vector);
            }
        }
    }
}

TEST (StereoKernels, PairedSectionsMatchTheSectionsOneAfterTheOther)
{
    // The last pair has one mode twice.
    const int pairs[][2] = { { 2, 3 }, { 5, 1 }, { 0, 4 }, { 5, 5 } };

    for (auto path : ownPaths())
    {
        for (auto& modes : pairs)
        {
            const auto what = std::string (nameOf (path)) + ", modes " + std::to_string (modes[0]) + " and " + std::to_string (modes[1]);

            API5500<double> ours[2] = { API5500<double> ("a"), API5500<double> ("b") };
            API5500<double> theirs[2] = { API5500<double> ("a"), API5500<double> ("b") };

            for (int k = 0; k < 2; ++k)
            {
                for (auto* s : { &ours[k], &theirs[k] })
                {
                    s->mode = modes[k];
                    s->prepare ({ 48000.0, 512, 2 });
                    s->setFrequency (k == 0 ? 90.0 : 4000.0);
                    s->setQ (k == 0 ? 0.5 : 1.41);
                    s->useRamp = true;
                    s->driftPercent = k == 0 ? 5.0 : 12.0;
                    // The first section of each pair draws with seed 0 and the second with seed 1,
                    // so the twins at each position draw alike.
                    drawAlike (k, [s, k] { s->setGain (k == 0 ? 0.6 : -0.35); });
                }
            }

            for (int b = 0; b < 40; ++b)
            {
                // A new gain on one of them half way: a glide in one, not the other.
                if (b == 20)
                    for (auto* s : { &ours[1], &theirs[1] })
                        drawAlike (b, [s] { s->setGain (0.8); });

                // The drift draws a new gain for the other one now and then.
                if (b % 9 == 4)
                    for (auto* s : { &ours[0], &theirs[0] })
                        drawAlike (b, [s] { s->timerCallback (s->timerId); });

                auto input = signalBlock (2, 512, b);
                auto expected = input;

                // theirs[1] runs on the output of theirs[0]; processPair must give the same bits
                // as this chain.
                StereoKernels::setPath (Path::framework);
                theirs[0].process (expected);
                theirs[1].process (expected);

                StereoKernels::setPath (path);
                // Both sections in one call, on the path under test.
                API5500<double>::processPair (ours[0], ours[1], input);

                expectSameBits (input, expected, what + ", block " + std::to_string (b));
            }

            // Puts back the default before the next pair.
            StereoKernels::setPath (Path::vector);
        }
    }
}

//==============================================================================
TEST (StereoKernels, OversamplerMatchesTheFrameworkOversamplerBitForBit)
{
    for (auto path : ownPaths())
    {
        for (size_t stages = 0; stages < 4; ++stages)
        {
            for (int channels : { 1, 2 })
            {
                const auto what = std::string (nameOf (path)) + ", " + std::to_string (stages) + " stages, "
                                + std::to_string (channels) + " channels";
                // Two to the power of the stages: 1 with no stage, 8 with three.
                const auto factor = 1 << stages;

                HalfBandOversampler ours ((size_t) channels, stages);
                // Maximum-quality half-band filters without integer latency, the same arguments
                // FrameworkOversampler uses below.
                juce::dsp::Oversampling<double> theirs ((size_t) channels, stages,
                                                        juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
                // 256 is the longest block here, since lengths are 1 + (b × 71) % 256; block 4,
                // for instance, has 1 + 284 % 256 = 29 samples.
                ours.initProcessing (256);
                theirs.initProcessing (256);

                // Checked before any sample: the two must agree on latency and factor before a
                // sample-by-sample comparison can hold.
                ASSERT_EQ (ours.getLatencyInSamples(), theirs.getLatencyInSamples()) << what;
                ASSERT_EQ (ours.getOversamplingFactor(), theirs.getOversamplingFactor()) << what;

                // Only ours reads the path; the framework oversampler runs the same on every path.
                StereoKernels::setPath (path);

                for (int b = 0; b < 25; ++b)
                {
                    const auto length = 1 + (b * 71) % 256;
                    auto input = signalBlock (channels, length, b);
                    auto expected = input;

                    juce::dsp::AudioBlock<double> ourBlock (input), theirBlock (expected);
                    auto ourUp = ours.processSamplesUp (ourBlock);
                    auto theirUp = theirs.processSamplesUp (theirBlock);

                    ASSERT_EQ (ourUp.getNumSamples(), (size_t) (length * factor)) << what;
                    ASSERT_EQ (ourUp.getNumSamples(), theirUp.getNumSamples()) << what;

                    for (size_t c = 0; c < (size_t) channels; ++c)
                        for (size_t i = 0; i < ourUp.getNumSamples(); ++i)
                            ASSERT_TRUE (sameBits (ourUp.getSample ((int) c, (int) i), theirUp.getSample ((int) c, (int) i)))
                                << what << ", block " << b << ", up, channel " << c << ", sample " << i;

                    // Something done at the high rate, the same on both sides.
                    ourUp.multiplyBy (0.75);
                    theirUp.multiplyBy (0.75);

                    // Down-sampling writes back into the original blocks, so input and expected
                    // are compared at the base rate.
                    ours.processSamplesDown (ourBlock);
                    theirs.processSamplesDown (theirBlock);
                    expectSameBits (input, expected, what + ", block " + std::to_string (b) + ", down");
                }

                // reset clears the history: the next block is the first block again.
                ours.reset();
                theirs.reset();
                // Block 1's noise at the full 256 samples, run on cleared history by both.
                auto input = signalBlock (channels, 256, 1);
                auto expected = input;
                juce::dsp::AudioBlock<double> ourBlock (input), theirBlock (expected);
                ours.processSamplesUp (ourBlock);
                theirs.processSamplesUp (theirBlock);
                ours.processSamplesDown (ourBlock);
                theirs.processSamplesDown (theirBlock);
                expectSameBits (input, expected, what + ", after reset");

                StereoKernels::setPath (Path::vector);
            }
        }
    }
}

//==============================================================================
// The whole processor rendered with our loops and oversampler, and with the
// framework's filters and oversampler, from the same seed and the same manual clock.
namespace
{
    // The framework's own oversampler in the place of ours.
    class FrameworkOversampler : public HalfBandOversampler
    {
    public:
        // The base is built with the same channels and exponent, while the framework oversampler
        // does all the work.
        FrameworkOversampler (size_t channels, size_t factorExponent)
            : HalfBandOversampler (channels, factorExponent),
              oversampling (channels, factorExponent, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false)
        {
        }

        void initProcessing (size_t maximumSamples) override
        {
            // The base's channel count is copied in before preparing, so the framework oversampler
            // prepares for whatever count the base holds then.
            oversampling.numChannels = numChannels;
            oversampling.initProcessing (maximumSamples);
        }

        void reset() noexcept override
        {
            oversampling.reset();
        }

        // Returns the framework's own upsampled block, whose length is the input's times the
        // factor.
        juce::dsp::AudioBlock<double> processSamplesUp (const juce::dsp::AudioBlock<const double>& block) noexcept override
        {
            return oversampling.processSamplesUp (block);
        }

        void processSamplesDown (juce::dsp::AudioBlock<double>& block) noexcept override
        {
            oversampling.processSamplesDown (block);
        }

    private:
        juce::dsp::Oversampling<double> oversampling;
    };

    // Renders the processor from a fresh set-up under a chosen path, so the framework render and
    // each own render start alike.
    class StereoKernelRender : public ProcessorFixture
    {
    protected:
        void TearDown() override
        {
            // The path is global, so it goes back to the default before the fixture's own
            // teardown.
            StereoKernels::setPath (Path::vector);
            ProcessorFixture::TearDown();
        }

        juce::AudioBuffer<float> render (Path path, int config, double rate, int blockSize)
        {
            // Set before SetUp, so whatever SetUp builds is built with this path already selected.
            StereoKernels::setPath (path);
            SetUp();

            // Every oversampler slot gets the framework one, with the slot's index as the
            // exponent: slot 2 oversamples by 4.
            if (path == Path::framework)
                for (size_t stages = 0; stages < processor->oversamplers.size(); ++stages)
                    processor->oversamplers[stages] = std::make_unique<FrameworkOversampler> (2, stages);

            // Config 0 keeps the default settings; 1 and 2 switch every section on, config 2
            // passing true.
            if (config > 0)
                ChainSettings::everySectionOn (*processor, config == 2);

            prepare (rate, blockSize);

            // Long enough for the drift schedules to fire many times and for the
            // sections' gain glides to arrive.
            const auto input = TestSupport::noise<float> (2, (int) (rate * 0.4), 7, 0.5);
            // 0.4 s of noise, 19200 samples at 48 kHz, played in blocks of the case's size.
            auto output = processInBlocks (input, blockSize);

            // Settings that change while it plays.
            set ("kv_q735_hpf_sldr", 3);
            // The same input plays again after two settings change, so the render covers what
            // those changes start.
            set ("kv_q735_eq2freq_sldr", 900);
            auto more = processInBlocks (input, blockSize);

            // Both passes end to end: 38400 samples per channel at 48 kHz.
            juce::AudioBuffer<float> both (2, output.getNumSamples() * 2);

            for (int c = 0; c < 2; ++c)
            {
                both.copyFrom (c, 0, output, c, 0, output.getNumSamples());
                both.copyFrom (c, output.getNumSamples(), more, c, 0, more.getNumSamples());
            }

            return both;
        }
    };
}

TEST_F (StereoKernelRender, ProcessorMatchesTheFrameworkRenderBitForBit)
{
    struct Case { int config; double rate; int blockSize; };
    // Config, sample rate and block size for each render; 101, 37 and 333 each leave one frame
    // after groups of four, as 101 = 25 × 4 + 1.
    const Case cases[] = {
        { 0, 48000.0, 512 }, { 1, 48000.0, 512 }, { 2, 48000.0, 512 },
        { 0, 96000.0, 512 }, { 1, 96000.0, 256 }, { 2, 96000.0, 480 },
        { 2, 48000.0, 32 },
        // Blocks that leave frames over from the loops' groups of four.
        { 2, 44100.0, 101 }, { 2, 96000.0, 37 }, { 1, 48000.0, 333 },
    };

    for (auto& c : cases)
    {
        // Rendered once per case on the framework path with the framework oversamplers, then
        // compared with each own path from the same start.
        const auto reference = render (Path::framework, c.config, c.rate, c.blockSize);

        for (auto path : ownPaths())
        {
            const auto what = std::string (nameOf (path)) + ", config " + std::to_string (c.config)
                            + ", " + std::to_string ((int) c.rate) + " Hz, blocks of " + std::to_string (c.blockSize);
            expectSameBits (render (path, c.config, c.rate, c.blockSize), reference, what);
        }
    }
}
