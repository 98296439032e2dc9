// A host may stop the audio, prepare again at another rate or block size and
// go on, and it prepares a new instance after handing it the settings of a
// session. The first half second after a preparation must sound as the
// settings sound once settled: nothing from before may ring out, jump or glide.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "dsp/DriftSource.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
    constexpr double sineFrequency = 300.0;
    constexpr double sineAmplitude = 0.25;

    // The sine fades in over its first 20 ms: the filters ring at a hard onset
    // (a settled instance as well), and that ringing is not what is measured.
    constexpr double fadeSeconds = 0.02;

    // A host value (0 to 1) for each parameter identifier.
    using Settings = std::map<juce::String, float>;

    // Every parameter but "Bypass" at a random value, the same values on every run.
    std::vector<Settings> randomSettings (int count, juce::int64 seed)
    {
        const auto ids = PluginProcessor().parameterIds;
        juce::Random random (seed);
        std::vector<Settings> settings ((size_t) count);

        for (auto& values : settings)
            for (auto& id : ids)
                values[id] = id == kv_q735_bypass_btn ? 0.0f : random.nextFloat();

        return settings;
    }

    // Sets the parameters as a host does, all of them or those the filter picks.
    void applySettings (PluginProcessor& processor, const Settings& values,
                        const std::function<bool (const juce::String&)>& filter = nullptr)
    {
        for (auto& [id, value] : values)
        {
            if (filter != nullptr && ! filter (id))
                continue;

            auto* parameter = processor.parameterTree.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (value);
        }
    }

    // Feeds the sine on from where it stands, in blocks of the given size, and
    // returns the highest output magnitude of the samples from `from` on.
    float runSine (PluginProcessor& processor, juce::int64& position, double rate, int blockSize, int samples, int from = 0)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;

        for (int done = 0; done < samples; done += blockSize)
        {
            const auto length = juce::jmin (blockSize, samples - done);
            block.setSize (2, length, false, false, true);

            for (int i = 0; i < length; ++i)
            {
                const auto t = (double) (position + i) / rate;
                const auto fade = t < fadeSeconds ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / fadeSeconds) : 1.0;
                const auto x = (float) (fade * sineAmplitude * std::sin (juce::MathConstants<double>::twoPi * sineFrequency * t));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            processor.processBlock (block, midi);
            position += length;

            if (done + length > from)
            {
                const auto first = juce::jmax (0, from - done);
                peak = juce::jmax (peak, block.getMagnitude (first, length - first));
            }
        }

        return peak;
    }

    void prepare (PluginProcessor& processor, double rate, int blockSize)
    {
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // The peak a fresh instance settles to with these settings at this rate:
    // that of the last quarter of a second.
    float settledPeak (const Settings& values, double rate)
    {
        DriftSource::seed (7);
        PluginProcessor processor;
        applySettings (processor, values);
        prepare (processor, rate, 512);

        juce::int64 position = 0;
        const auto second = (int) rate;
        return runSine (processor, position, rate, 512, second, second * 3 / 4);
    }

    double decibels (float ratio)    { return 20.0 * std::log10 ((double) ratio); }
}

TEST (Repreparation, TheFirstHalfSecondAtANewRateSoundsAsTheSettingsSettle)
{
    // Up and down between the rates; every rate is prepared after a lower and a higher one.
    const double journey[] = { 192000.0, 44100.0, 96000.0, 48000.0, 176400.0, 88200.0, 44100.0, 192000.0,
                               48000.0, 88200.0, 192000.0, 96000.0, 44100.0, 176400.0, 48000.0, 96000.0 };
    constexpr auto steps = std::size (journey);
    const auto settings = randomSettings ((int) steps, 20240924);

    float settled[steps];

    for (size_t i = 0; i < steps; ++i)
        settled[i] = settledPeak (settings[i], journey[i]);

    const auto isVoicing = [] (const juce::String& id) { return id == kv_q735_voicing_sldr; };
    const auto isNotVoicing = [&] (const juce::String& id) { return ! isVoicing (id); };

    for (const auto blockSize : { 1, 2, 32, 512 })
    {
        DriftSource::seed (11);
        PluginProcessor processor;
        applySettings (processor, settings.back());
        prepare (processor, 48000.0, blockSize);

        juce::int64 position = 0;
        auto rate = 48000.0;
        runSine (processor, position, rate, blockSize, 12000);

        for (size_t i = 0; i < steps; ++i)
        {
            // The host changes the settings while the audio runs, then stops and
            // prepares at another rate. The shelves' gains glide on through a
            // preparation and have arrived before it; "Voicing", whose drive
            // glides too, changes only a moment before it.
            applySettings (processor, settings[i], isNotVoicing);
            runSine (processor, position, rate, blockSize, (int) rate * 3 / 20);
            applySettings (processor, settings[i], isVoicing);
            runSine (processor, position, rate, blockSize, juce::jmax (blockSize, (int) rate / 100));

            rate = journey[i];
            processor.releaseResources();
            prepare (processor, rate, blockSize);

            position = 0;
            const auto peak = runSine (processor, position, rate, blockSize, (int) rate / 2);

            EXPECT_LE (std::abs (decibels (peak / settled[i])), 1.0)
                << "blocks of " << blockSize << ", settings " << i << ", prepared at " << rate
                << " Hz: peak " << peak << " against " << settled[i] << " settled";
        }
    }
}

TEST (Repreparation, AFreshInstanceStartsAtTheSettingsItWasGiven)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    auto settings = randomSettings (16, 20240924);

    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto rate = rates[i % std::size (rates)];
        const auto blockSize = i % 2 == 0 ? 512 : 32;

        // The shelves fade in from flat when an instance first runs; that is
        // their design, and not what is measured here.
        auto& values = settings[i];
        values[kv_q735_lsactv_btn] = 0.0f;
        values[kv_q735_hsactv_btn] = 0.0f;

        // The host restores the settings of a session, then prepares and plays.
        DriftSource::seed (7);
        PluginProcessor processor;
        applySettings (processor, values);
        prepare (processor, rate, blockSize);

        juce::int64 position = 0;
        const auto peak = runSine (processor, position, rate, blockSize, (int) rate / 2);
        const auto settled = settledPeak (values, rate);

        EXPECT_LE (std::abs (decibels (peak / settled)), 1.0)
            << "settings " << i << ", blocks of " << blockSize << " at " << rate
            << " Hz: peak " << peak << " against " << settled << " settled";
    }
}
