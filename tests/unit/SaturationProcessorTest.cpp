// The saturation section inside the processor: a broken input sample must not
// leave the saturators' filters stuck on NaN.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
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

                if (! std::isfinite (x))
                    return std::numeric_limits<double>::quiet_NaN();

                sum += x * x;
            }

        return std::sqrt (sum / (block.getNumChannels() * block.getNumSamples()));
    }
}

TEST (SaturationProcessor, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    for (const auto oversampling : { 0.0f, 1.0f })
    {
        PluginProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        setParameter (processor, kv_q735_hammeractv_btn, 1.0f);
        setParameter (processor, kv_q735_voicing_sldr, 40.0f);
        setParameter (processor, kv_q735_os_btn, oversampling);

        juce::MidiBuffer midi;
        const auto tone = TestSupport::sine<float> (2, 256, 997.0, 48000.0, 0.5);
        double levelBefore = 0.0;

        for (int block = 0; block < 20; ++block)
        {
            auto buffer = tone;
            processor.processBlock (buffer, midi);
            levelBefore = level (buffer);
        }

        ASSERT_TRUE (std::isfinite (levelBefore));
        ASSERT_GT (levelBefore, 0.05);

        auto poisoned = tone;
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        poisoned.setSample (0, 30, -std::numeric_limits<float>::infinity());
        poisoned.setSample (1, 255, std::numeric_limits<float>::quiet_NaN());
        processor.processBlock (poisoned, midi);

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
