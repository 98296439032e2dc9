// The saturation section inside the processor: a broken input sample must not
// leave the saturators' filters stuck on NaN.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
    // Sets a parameter from its plain value, converted to the 0..1 range that
    // setValueNotifyingHost takes. An unknown id fails the ASSERT_NE, which returns from this
    // helper only, so the calling test goes on with a fatal failure recorded.
    void setParameter (PluginProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // RMS of a block, or NaN when any sample is not finite.
    double level (const juce::AudioBuffer<float>& block)
    {
        double sum = 0.0;

        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = (double) block.getSample (c, i);

                // Returning NaN at once means a single bad sample fails the callers' isfinite
                // checks instead of being folded into the sum.
                if (! std::isfinite (x))
                    return std::numeric_limits<double>::quiet_NaN();

                sum += x * x;
            }

        // The mean is over every sample of every channel, so a plain sine of amplitude 0.5 gives
        // about 0.354. An empty block divides 0 by 0, which also gives NaN.
        return std::sqrt (sum / (block.getNumChannels() * block.getNumSamples()));
    }
}

TEST (SaturationProcessor, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    // The whole check runs twice, with oversampling off (0) and on (1), and each run uses a fresh
    // processor, so both routes through the saturation are exercised.
    for (const auto oversampling : { 0.0f, 1.0f })
    {
        PluginProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        // These are plain parameter values, not normalized ones: the Hammer button on, the voicing
        // at 40, then the oversampling choice of this pass.
        setParameter (processor, kv_q735_hammeractv_btn, 1.0f);
        setParameter (processor, kv_q735_voicing_sldr, 40.0f);
        setParameter (processor, kv_q735_os_btn, oversampling);

        juce::MidiBuffer midi;
        const auto tone = TestSupport::sine<float> (2, 256, 997.0, 48000.0, 0.5);
        double levelBefore = 0.0;

        // Twenty clean blocks let the filters settle. levelBefore keeps the RMS of the last one as
        // the level that recovery is measured against.
        for (int block = 0; block < 20; ++block)
        {
            auto buffer = tone;
            processor.processBlock (buffer, midi);
            levelBefore = level (buffer);
        }

        ASSERT_TRUE (std::isfinite (levelBefore));
        // Requiring more than 0.05 proves the tone comes through, so the later 10% comparison
        // cannot pass on silence.
        ASSERT_GT (levelBefore, 0.05);

        // NaN and both infinities are placed in both channels. The last one is at sample 255, the
        // final sample of the block, so a bad value is what the filter memory holds when the block
        // ends.
        auto poisoned = tone;
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        poisoned.setSample (0, 30, -std::numeric_limits<float>::infinity());
        poisoned.setSample (1, 255, std::numeric_limits<float>::quiet_NaN());
        processor.processBlock (poisoned, midi);

        // Every one of the 40 blocks after the bad one must be finite. From block 20 on, the level
        // must also be back within 10% of levelBefore, which gives the filters 20 blocks to
        // recover.
        for (int block = 0; block < 40; ++block)
        {
            auto buffer = tone;
            processor.processBlock (buffer, midi);
            const auto after = level (buffer);

            ASSERT_TRUE (std::isfinite (after)) << "oversampling " << oversampling << " block " << block;

            if (block >= 20)
            {
                EXPECT_NEAR (after, levelBefore, 0.1 * levelBefore) << "oversampling " << oversampling << " block " << block;
            }
        }
    }
}

//==============================================================================
namespace
{
    // A unit set up exactly as another, memory included, to run sample by sample.
    std::unique_ptr<P_939> copyOf (const P_939& unit, DspContext& context)
    {
        // The copy shares the given context. Besides the settings, it carries over only the DC
        // blockers' coefficient and state, for channels 0 and 1, as the unit's memory.
        auto copy = P_939::create (&context);
        copy->amount = unit.amount;
        copy->processFunction = unit.processFunction;
        copy->shaperFunction = unit.shaperFunction;
        copy->shaperMode = unit.shaperMode;
        copy->sampleRate = unit.sampleRate;

        for (size_t c = 0; c < 2; ++c)
        {
            copy->dcBlockers[c].coefficient = unit.dcBlockers[c].coefficient;
            copy->dcBlockers[c].state = unit.dcBlockers[c].state;
        }

        return copy;
    }

    // The Hammer section's saturation written out sample by sample from the
    // units' own per-sample processing: the per-sample unit, the saturator
    // pair (cubic, then sine, then its trim), then the Hammer stage's two paths.
    struct SampleBySampleSaturation
    {
        // The cubic unit comes from unitB and the sine unit from unitA. context is declared before
        // the unit pointers, so it is already constructed when copyOf is handed it here;
        // reordering the members would break that.
        explicit SampleBySampleSaturation (PluginProcessor& p)
            : sample (copyOf (*p.sampleSaturator, context)),
              pairCubic (copyOf (*p.saturatorPair.unitB, context)), pairSine (copyOf (*p.saturatorPair.unitA, context)),
              a (copyOf (*p.hammerStage.unitA, context)), b (copyOf (*p.hammerStage.unitB, context)),
              c (copyOf (*p.hammerStage.unitC, context)), d (copyOf (*p.hammerStage.unitD, context)),
              pairTrim ((double) std::pow (10.0f, p.saturatorPair.outputDb * 0.05f)),
              hammerGain ((double) p.hammerStage.gain)
        {
        }

        void process (juce::dsp::AudioBlock<double> block)
        {
            for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            {
                auto* x = block.getChannelPointer (channel);
                const auto ch = (int) channel;

                for (size_t i = 0; i < block.getNumSamples(); ++i)
                {
                    // Each sample goes through the whole chain before the next one starts: the
                    // per-sample unit, then the cubic unit, then the sine unit, then the trim.
                    sample->callProcess (x + i, ch);
                    pairCubic->callProcess (x + i, ch);
                    pairSine->callProcess (x + i, ch);
                    x[i] *= pairTrim;

                    // Both Hammer paths start from the trimmed sample: p goes through B then D,
                    // and q through A then C. Their difference is added to the trimmed sample and
                    // the sum is scaled by the gain, so when the two paths agree the result is x
                    // times hammerGain.
                    auto p = x[i], q = x[i];
                    b->callProcess (&p, ch);
                    d->callProcess (&p, ch);
                    a->callProcess (&q, ch);
                    c->callProcess (&q, ch);
                    x[i] = (p - q + x[i]) * hammerGain;
                }
            }
        }

        DspContext context;
        std::unique_ptr<P_939> sample, pairCubic, pairSine, a, b, c, d;
        // pairTrim repeats the dB-to-gain conversion 10^(dB/20) in float and then widens it, so
        // the reference multiplies by the very same value the pair does.
        double pairTrim, hammerGain;
    };

    bool processorHasAvx2()
    {
        // Reads the CPU flags from /proc/cpuinfo. Where that file cannot be read, the string is
        // empty and the answer is false, so the test then expects no AVX2 run.
        return juce::File ("/proc/cpuinfo").loadFileAsString().containsWholeWord ("avx2");
    }
}

TEST (SaturationProcessor, TheSaturationPathMatchesItsUnitsSampleBySample)
{
    // factor is the oversampling ratio each case expects: 4 at 48 kHz with oversampling on, 2 at
    // 96 kHz, and 1 at 192 kHz, where the saturation stays at the host rate even with the button
    // on.
    struct PathCase { double rate; float oversampling; int factor; };
    const PathCase cases[] = { { 48000.0, 0.0f, 1 }, { 48000.0, 1.0f, 4 }, { 96000.0, 1.0f, 2 }, { 192000.0, 1.0f, 1 } };

    for (auto& c : cases)
    {
        PluginProcessor processor;
        setParameter (processor, kv_q735_os_btn, c.oversampling);
        setParameter (processor, kv_q735_voicing_sldr, 70.0f);
        processor.prepareToPlay (c.rate, 512);

        // The processor's own decision must agree with the expected factor; the 192 kHz case is
        // the one that has the button on but reports false.
        const auto oversampled = processor.saturationRunsOversampled();
        ASSERT_EQ (oversampled, c.factor > 1) << c.rate;

        SampleBySampleSaturation reference (processor);
        // log2(factor) gives the number of half-band stages: 2 for factor 4 and 1 for factor 2.
        // For factor 1 there are 0 stages, and the oversampler is never used.
        juce::dsp::Oversampling<double> referenceOversampling (2, (size_t) std::log2 (c.factor),
                                                                juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
        referenceOversampling.initProcessing (512);

        // Loud enough to drive every unit well into its curve, as the gain before it does.
        auto input = TestSupport::sine<double> (2, 2048, 211.0, c.rate, 3.0);
        const auto noise = TestSupport::noise<double> (2, 2048, 9, 1.0);

        for (int channel = 0; channel < 2; ++channel)
            input.addFrom (channel, 0, noise, channel, 0, 2048);

        int start = 0;

        // The lengths add up to 2048, the whole input. 512 matches the prepared block size, while
        // 300, 1, 511 and 212 check that memory carries across blocks of uneven length.
        for (int length : { 512, 300, 512, 1, 511, 212 })
        {
            juce::AudioBuffer<double> block (2, length), expected (2, length);

            for (int channel = 0; channel < 2; ++channel)
            {
                block.copyFrom (channel, 0, input, channel, start, length);
                expected.copyFrom (channel, 0, input, channel, start, length);
            }

            // Works in place on block; oversampled selects the route, matching what the processor
            // reported above.
            processor.processSaturation (block, oversampled);

            juce::dsp::AudioBlock<double> expectedBlock (expected);

            // The reference processes the longer upsampled block, and downsampling then writes the
            // result back into expectedBlock.
            if (oversampled)
            {
                reference.process (referenceOversampling.processSamplesUp (expectedBlock));
                referenceOversampling.processSamplesDown (expectedBlock);
            }
            else
            {
                reference.process (expectedBlock);
            }

            // ASSERT_EQ demands bit-identical doubles, so the reference must repeat every
            // operation in the same order and precision.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (block.getSample (channel, i), expected.getSample (channel, i))
                        << c.rate << " Hz, factor " << c.factor << ", channel " << channel << ", sample " << start + i;

            start += length;
        }
    }
}

TEST (SaturationProcessor, TheAvx2CodeRunsWhereTheProcessorHasIt)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto block = TestSupport::noise<double> (2, 512);

    for (const auto allowed : { true, false })
    {
        // allowAvx2 is a static switch on P_939 and is shared by every unit. It is set before the
        // block runs and read back afterwards through lastBlockRanAvx2.
        P_939::allowAvx2 = allowed;
        processor.processSaturation (block, false);

        // Each of the three units (the per-sample saturator and both units of the pair) must
        // report AVX2 only when it is allowed and the CPU has it.
        for (auto* unit : { processor.sampleSaturator.get(), processor.saturatorPair.unitA.get(), processor.saturatorPair.unitB.get() })
            EXPECT_EQ (unit->lastBlockRanAvx2, allowed && processorHasAvx2()) << (allowed ? "allowed" : "not allowed");
    }

    // Restores the static switch so that later tests in the same run are not left with AVX2 off.
    P_939::allowAvx2 = true;
    std::cout << "[          ] this processor " << (processorHasAvx2() ? "has" : "lacks") << " AVX2\n";
}
