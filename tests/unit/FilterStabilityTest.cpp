// Every filter, at every supported rate, driven through its extreme settings on
// a long noise input, stays finite and bounded.
#include <gtest/gtest.h>

#include "dsp/API5500.h"
#include "dsp/BiquadFilter.h"
#include "dsp/EqBand.h"
#include "FilterMeasure.h"
#include "TestSupport.h"

#include <functional>
#include <vector>

namespace
{
    const double rates[] = { 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    constexpr int blockSize = 256;

    // A glide across extreme settings (say from 20 kHz down to 2 Hz while the
    // gain swings by 54 dB, within a dozen blocks) can ring far above the input
    // for a while, and a 2 Hz bell with a Q of 5 takes seconds to die away. So:
    // every sample stays finite and below a loose bound, and once the last
    // setting of each list (a moderate one) has been held for two seconds the
    // output is back to the scale of the input.
    constexpr double transientBound = 1.0e6;
    constexpr double settledBound = 100.0;

    // Runs three seconds of noise through the processor for each setting in
    // turn (the settings glide into one another), checking every block.
    void runThroughSettings (double rate, int settingCount,
                             const std::function<void (int)>& apply,
                             const std::function<void (juce::AudioBuffer<double>&)>& process,
                             const std::string& what)
    {
        const auto noise = TestSupport::noise<double> (2, 3 * (int) rate, 7);
        const auto settledFrom = noise.getNumSamples() * 2 / 3;
        juce::AudioBuffer<double> block (2, blockSize);

        for (int s = 0; s < settingCount; ++s)
        {
            apply (s);

            for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, noise, c, start, blockSize);

                process (block);

                const bool settled = s == settingCount - 1 && start >= settledFrom;
                ASSERT_TRUE (FilterMeasure::finiteAndBelow (block, settled ? settledBound : transientBound))
                    << what << " at " << rate << " Hz, setting " << s << ", sample " << start;
            }
        }
    }
}

TEST (FilterStability, BiquadsAtExtremeSettings)
{
    struct Setting { float frequency, q, gain; };

    // Frequencies of 0 and far above Nyquist, the narrowest and widest
    // resonances, and gains from nothing to far beyond the band range.
    const std::vector<Setting> settings[] = {
        { { 0.0f, 0.3f, 1.0f }, { 5.0f, 5.0f, 1.0f }, { 1.0e6f, 0.3f, 1.0f }, { 1.0e6f, 5.0f, 1.0f }, { 1000.0f, 0.707f, 1.0f } },
        { { 0.0f, 0.3f, 1.0f }, { 5.0f, 5.0f, 1.0f }, { 1.0e6f, 0.3f, 1.0f }, { 1.0e6f, 5.0f, 1.0f }, { 1000.0f, 0.707f, 1.0f } },
        { { 0.0f, 0.28f, 0.0f }, { 2.0f, 5.0f, 20.0f }, { 1.0e6f, 0.28f, 20.0f }, { 1.0e6f, 5.0f, 0.0f }, { 1.0e6f, 0.1f, 1.0e-3f }, { 20.0f, 0.1f, 20.0f }, { 1000.0f, 0.707f, 2.0f } },
        { { 0.0f, 0.1f, 0.0f }, { 1.0e6f, 20.0f, 100.0f }, { 1.0e6f, 0.1f, 0.0f }, { 1.0f, 5.0f, 5.0f }, { 12000.0f, 1.0f, 5.0f } },
    };

    for (auto rate : rates)
    {
        for (int type = 0; type < 4; ++type)
        {
            BiquadFilter filter (type);
            filter.prepare ({ rate, (juce::uint32) blockSize, 2 });
            const auto& list = settings[type];

            runThroughSettings (rate, (int) list.size(),
                                [&] (int s)
                                {
                                    filter.setFrequency (list[(size_t) s].frequency, list[(size_t) s].frequency * 0.5f);
                                    filter.setQ (list[(size_t) s].q);
                                    filter.setGain (list[(size_t) s].gain);
                                },
                                [&] (auto& b) { filter.process (b); },
                                "biquad type " + std::to_string (type));
        }
    }
}

TEST (FilterStability, BandsAtExtremeSettings)
{
    double nowMs = 1000.0;

    struct Setting { int bandType; float frequency, gainDb; };
    const std::vector<Setting> settings = {
        { EqBand::punchx2, 10.0f, -12.0f }, { EqBand::punchx2, 30000.0f, 12.0f }, { EqBand::punchx1, 30000.0f, -12.0f },
        { EqBand::peak, 10.0f, 12.0f }, { EqBand::punchx2, 20000.0f, -12.0f }, { EqBand::punchx2, 10.0f, 12.0f },
    };

    for (auto rate : rates)
    {
        for (int filterType : { 2, 3 })
        {
            EqBand band (filterType, "test");
            band.prepare ({ rate, (juce::uint32) blockSize, 2 });
            band.setGainDeviation (0.003f, 0.004f);

            runThroughSettings (rate, (int) settings.size(),
                                [&] (int s)
                                {
                                    band.bandType = settings[(size_t) s].bandType;
                                    band.frequency = settings[(size_t) s].frequency;
                                    band.gainDb = settings[(size_t) s].gainDb;
                                    band.updateFilters();
                                },
                                [&] (auto& b)
                                {
                                    nowMs += 10.0;
                                    band.process (b, nowMs);
                                },
                                "band of type " + std::to_string (filterType));
        }
    }
}

TEST (FilterStability, StateVariableSectionsAtExtremeSettings)
{
    struct Setting { double frequency, q, gain; };
    const std::vector<Setting> settings = {
        { 1.0, 0.3, -0.5 }, { 18000.0, 2.2, 1.0 }, { 1.0e6, 0.44, 1.377 }, { 18000.0, 0.3, 1.0 }, { 20.0, 2.2, 1.0 },
    };

    for (auto rate : rates)
    {
        for (int mode = 0; mode < 6; ++mode)
        {
            API5500<double> section ("test");
            section.prepare ({ rate, (juce::uint32) blockSize, 2 });
            section.mode = mode;
            section.useRamp = true;

            runThroughSettings (rate, (int) settings.size(),
                                [&] (int s)
                                {
                                    section.setFrequency (settings[(size_t) s].frequency);
                                    section.setQ (settings[(size_t) s].q);
                                    section.setGain (settings[(size_t) s].gain);
                                },
                                [&] (auto& b) { section.process (b); },
                                "section mode " + std::to_string (mode));
        }
    }
}
