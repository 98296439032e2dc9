#include <gtest/gtest.h>

#include "dsp/API5500.h"
#include "dsp/DriftSource.h"
#include "FilterMeasure.h"
#include "TestSupport.h"

using TestSupport::constant;

#include <atomic>
#include <thread>

namespace
{
    using Section = API5500<double>;

    constexpr int glideSteps = 11025;

    void prepare (Section& section, double rate = 44100.0, int channels = 2)
    {
        section.prepare ({ rate, 512, (juce::uint32) channels });
    }

    // Runs silent samples until the gain glide has arrived (it advances once per
    // sample of each channel).
    void settleGlide (Section& section, int channels = 2)
    {
        juce::AudioBuffer<double> silence (channels, 512);

        for (int done = 0; done < glideSteps + 1024; done += 512 * channels)
        {
            silence.clear();
            section.process (silence);
        }
    }
}

//==============================================================================
TEST (StateVariableSection, ModesAtGainZero)
{
    // With a gain of 0 the shelves and the bell pass the input unchanged and
    // the low-, high- and band-pass outputs are silent: both for the ramped gain
    // right after construction and for the unramped gain after setGain (0).
    const bool passes[] = { false, false, true, true, false, true };

    for (bool ramped : { true, false })
    {
        for (int mode = 0; mode < 6; ++mode)
        {
            Section section ("test");
            prepare (section);
            section.mode = mode;
            section.useRamp = ramped;

            if (! ramped)
                section.setGain (0.0);

            const auto input = TestSupport::noise<double> (2, 2048);
            auto output = input;
            section.process (output);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (c, i), passes[mode] ? input.getSample (c, i) : 0.0)
                        << "mode " << mode << (ramped ? ", ramped" : ", unramped");
        }
    }
}

TEST (StateVariableSection, ShelvesAtDcAndAboveTheCorner)
{
    struct Case { int mode; double gain, probe, expected; };

    const Case cases[] = {
        { 2, 1.0,  0.0,     3.0 },    // low shelf: 1 + 2 l at DC with q 0.5
        { 2, -0.5, 0.0,     0.0 },
        { 2, 1.0,  22050.0, 1.0 },    // and flat at Nyquist
        { 3, 1.0,  22050.0, 3.0 },    // high shelf mirrors it
        { 3, 1.0,  0.0,     1.0 },
        { 0, 0.7,  0.0,     0.7 },    // low-pass: l at DC
        { 1, 0.7,  22050.0, 0.7 },    // high-pass: l at Nyquist
    };

    for (const auto& c : cases)
    {
        for (bool ramped : { true, false })
        {
            Section section ("shelf");
            prepare (section);
            section.mode = c.mode;
            section.useRamp = ramped;
            section.setFrequency (1000.0);
            section.setGain (c.gain);
            settleGlide (section);

            const auto measured = FilterMeasure::gainAt ([&] (auto& b) { section.process (b); }, c.probe, 44100.0, 0.25);

            EXPECT_NEAR (measured[0], c.expected, 1.0e-9) << "mode " << c.mode << ", gain " << c.gain << " at " << c.probe;
            EXPECT_NEAR (measured[1], c.expected, 1.0e-9);
        }
    }
}

TEST (StateVariableSection, BellPeaksAtOnePlusItsGain)
{
    struct Case { double rate, frequency, q, gain, expected; };

    const Case cases[] = {
        { 44100.0, 1000.0, 1.41, 1.377, 2.377 },     // 7.52 dB
        { 48000.0, 23.0,   1.461, 1.082, 2.082 },
        { 96000.0, 5000.0, 0.5,  -0.5,  1.0 - 0.5 / 3.0 },   // a cut goes a third as deep
    };

    for (const auto& c : cases)
    {
        Section section ("TXTR");
        prepare (section, c.rate);
        section.useRamp = true;
        section.setFrequency (c.frequency);
        section.setQ (c.q);
        section.setGain (c.gain);
        settleGlide (section);

        const auto measured = FilterMeasure::gainAt ([&] (auto& b) { section.process (b); }, c.frequency, c.rate, 4.0);
        EXPECT_NEAR (measured[0], c.expected, 1.0e-6) << c.frequency;
    }

    Section section ("TXTR");
    prepare (section);
    section.setQ (1.41);
    section.setGain (1.377);
    EXPECT_NEAR (FilterMeasure::toDb (FilterMeasure::gainAt ([&] (auto& b) { section.process (b); }, 1000.0, 44100.0)[0]), 7.52, 0.005);
}

TEST (StateVariableSection, CornerIsKeptBelowNyquist)
{
    // An 18 kHz high shelf at 32 kHz is designed at 0.476 x 32000 Hz; at
    // Nyquist it gives its full lift.
    Section section ("highShelf");
    prepare (section, 32000.0);
    section.mode = 3;
    section.setFrequency (18000.0);
    section.setGain (1.0);

    const auto measured = FilterMeasure::gainAt ([&] (auto& b) { section.process (b); }, 16000.0, 32000.0);
    EXPECT_NEAR (measured[0], 3.0, 1.0e-9);
}

//==============================================================================
TEST (StateVariableSection, GlideAdvancesOncePerSampleOfEachChannel)
{
    // The output of a low-pass at DC is the ramped gain itself. In mono the
    // glide takes 11025 samples; in stereo each channel's pass advances it, so
    // it takes 5512.5 frames, and channel 1 runs ahead of channel 0.
    for (int channels : { 1, 2 })
    {
        for (int blockSize : { 1, 64, 512 })
        {
            Section section ("test");
            prepare (section, 44100.0, channels);
            section.mode = 0;
            section.useRamp = true;
            section.setFrequency (20000.0);

            for (int i = 0; i < 2; ++i)
            {
                auto dc = constant (channels, 512, 1.0);
                section.process (dc);   // the low-pass settles on DC while the gain is still 0
            }

            section.setGain (1.0);
            int steps = 0;

            for (int block = 0; steps < glideSteps + 2 * blockSize * channels; ++block)
            {
                auto buffer = constant (channels, blockSize, 1.0);
                section.process (buffer);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto step = steps + c * blockSize + i + 1;
                        const auto expected = juce::jmin (1.0, step / (double) glideSteps);
                        ASSERT_NEAR (buffer.getSample (c, i), expected, 1.0e-9)
                            << channels << " channels, blocks of " << blockSize << ", step " << step;
                    }

                steps += blockSize * channels;
            }
        }
    }
}

TEST (StateVariableSection, SameGainTwiceStartsNoNewGlide)
{
    Section section ("test");
    prepare (section, 44100.0, 1);
    section.useRamp = true;
    section.setGain (2.0);

    juce::AudioBuffer<double> silence (1, 5000);
    silence.clear();
    section.process (silence);
    const auto halfway = section.getCurrentRampGain();

    section.setGain (2.0);
    silence.clear();
    section.process (silence);
    EXPECT_NEAR (section.getCurrentRampGain(), halfway + 2.0 * 5000.0 / glideSteps, 1.0e-12);

    // A different gain restarts the glide from where it stands, over the full length.
    section.setGain (1.0);
    const auto from = section.getCurrentRampGain();
    juce::AudioBuffer<double> one (1, 1);
    one.clear();
    section.process (one);
    EXPECT_NEAR (section.getCurrentRampGain(), from + (1.0 - from) / glideSteps, 1.0e-12);
}

//==============================================================================
TEST (StateVariableSection, DriftDrawsWithinItsPercentage)
{
    DriftSource::seed (1234);

    Section section ("TXTR");
    prepare (section);
    section.setGain (1.5);
    section.driftPercent = 10.0;

    double lowest = 1.0e9, highest = -1.0e9;

    for (int i = 0; i < 200; ++i)
    {
        section.timerCallback (section.timerId);

        for (auto value : { section.getUnrampedGain(), section.getDriftTarget() })
        {
            EXPECT_GE (value, 1.5);
            EXPECT_LT (value, 1.5 * 1.1);
            lowest = std::min (lowest, value);
            highest = std::max (highest, value);
        }
    }

    EXPECT_GT (highest - lowest, 0.1);   // it does wander over most of the range

    // Another timer id changes nothing.
    const auto unramped = section.getUnrampedGain();
    const auto target = section.getDriftTarget();
    section.timerCallback (section.timerId + 1);
    EXPECT_EQ (section.getUnrampedGain(), unramped);
    EXPECT_EQ (section.getDriftTarget(), target);
}

TEST (StateVariableSection, DriftTickArrivesAtTheNextBlock)
{
    DriftSource::seed (99);

    Section section ("TXHP");
    prepare (section);
    section.useRamp = true;
    section.driftPercent = 50.0;
    section.setGain (1.0);
    settleGlide (section);

    section.timerCallback (section.timerId);
    const auto target = section.getDriftTarget();
    ASSERT_NE (section.getRampTarget(), target);

    juce::AudioBuffer<double> block (2, 16);
    block.clear();
    section.process (block);
    EXPECT_EQ (section.getRampTarget(), target);
}

// The drift timer fires on the message thread while the audio thread runs the
// filter. (Run under the thread-sanitizer build to check the hand-over.)
TEST (StateVariableSection, DriftFromAnotherThreadWhileProcessing)
{
    Section section ("lowShelf");
    prepare (section);
    section.mode = 2;
    section.useRamp = true;
    section.driftPercent = 20.0;
    section.setGain (1.0);

    std::atomic<bool> running { true };
    std::thread timer ([&]
    {
        while (running.load())
            section.timerCallback (section.timerId);
    });

    auto noise = TestSupport::noise<double> (2, 256);

    for (int i = 0; i < 2000; ++i)
    {
        auto block = noise;
        section.process (block);
        ASSERT_TRUE (FilterMeasure::finiteAndBelow (block, 10.0));

        const auto gain = section.getCurrentRampGain();
        ASSERT_GE (gain, 0.0);
        ASSERT_LT (gain, 1.2);
    }

    running = false;
    timer.join();
}

//==============================================================================
TEST (StateVariableSection, SmallMemoryIsFlushedAndExtraChannelsPass)
{
    Section section ("test");
    prepare (section, 44100.0, 2);
    section.mode = 4;

    juce::AudioBuffer<double> buffer (3, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0e-9);
    buffer.setSample (1, 255, 0.5);
    buffer.setSample (2, 10, 0.25);
    section.process (buffer);

    EXPECT_EQ (section.getState (0, 0), 0.0);
    EXPECT_EQ (section.getState (0, 1), 0.0);
    EXPECT_NE (section.getState (1, 0), 0.0);
    EXPECT_EQ (buffer.getSample (2, 10), 0.25);
    EXPECT_EQ (section.processSample (5, 0.3), 0.3);
}
