// The band models and shelves are wired into the processor: turning a band's
// or a shelf's gain changes the processed level at its frequency by what the
// filters promise (give or take the drift).
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "dsp/DriftSource.h"
#include "FilterMeasure.h"

#include <cmath>
#include <map>

namespace
{
    using Settings = std::map<juce::String, float>;

    // Level in dB of the processor's output for a quiet sine, with the given
    // parameters applied before preparation (which re-applies them all).
    double outputLevel (const Settings& settings, double probe, double rate = 44100.0)
    {
        // The drift is seeded and runs on a manual clock that advances with the
        // blocks, so every run draws the same deviations.
        DriftSource::seed (5);
        DriftSource::useManualClock (100000);
        PluginProcessor processor;

        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.parameterTree.getParameter (id);
            EXPECT_NE (parameter, nullptr) << id;

            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        const int blockSize = 512;
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto total = (int) rate * 2;
        double sum = 0.0;
        int counted = 0;

        for (int start = 0; start < total; start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, (float) (0.05 * std::sin (juce::MathConstants<double>::twoPi * probe * (start + i) / rate)));

            processor.processBlock (block, midi);
            DriftSource::advanceManualClock ((juce::uint32) (1000 * blockSize / rate));

            if (start >= total / 2)
            {
                for (int i = 0; i < blockSize; ++i)
                    sum += (double) block.getSample (0, i) * block.getSample (0, i);

                counted += blockSize;
            }
        }

        processor.releaseResources();
        DriftSource::useSystemClock();
        return 10.0 * std::log10 (sum / counted + 1.0e-30);
    }
}

TEST (ProcessorFilters, BandAndShelfGainsReachTheSound)
{
    struct Case
    {
        const char* what;
        Settings common;
        juce::String gainId;
        float low, high;
        double probe;
        double expectedDifferenceDb;
    };

    const Case cases[] = {
        { "LB band", { { kv_q735_eq1act_btn, 1.0f }, { kv_q735_lbstp_btn, 0.0f }, { kv_q735_eq1freq_sldr, 100.0f }, { kv_q735_lbtype_sldr, 2.0f } },
          kv_q735_eq1gain_sldr, -12.0f, 12.0f, 100.0, 24.0 - FilterMeasure::toDb (1.2) },
        { "HB band", { { kv_q735_eq4act_btn, 1.0f }, { kv_q735_hbstp_btn, 0.0f }, { kv_q735_eq4freq_sldr, 6000.0f }, { kv_q735_hbtype_sldr, 2.0f } },
          kv_q735_eq4gain_sldr, -12.0f, 12.0f, 6000.0, 24.0 - FilterMeasure::toDb (1.2) },
        { "low shelf", { { kv_q735_lsactv_btn, 1.0f }, { kv_q735_lsfreq_sldr, 300.0f } },
          kv_q735_lsfgain_sldr, 0.0f, 1.0f, 30.0, FilterMeasure::toDb (3.0) },
        { "high shelf", { { kv_q735_hsactv_btn, 1.0f }, { kv_q735_hsfreq_sldr, 1000.0f } },
          kv_q735_lsgain_sldr, 0.0f, 1.0f, 12000.0, FilterMeasure::toDb (3.0) },
    };

    for (const auto& c : cases)
    {
        auto low = c.common, high = c.common;
        low[c.gainId] = c.low;
        high[c.gainId] = c.high;

        const auto difference = outputLevel (high, c.probe) - outputLevel (low, c.probe);
        EXPECT_NEAR (difference, c.expectedDifferenceDb, 0.5) << c.what;
    }
}
