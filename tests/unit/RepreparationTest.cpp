// A host may stop the audio, prepare again at another rate or block size and
// go on, and it prepares a new instance after handing it the settings of a
// session. The first half second after a preparation must sound as the
// settings sound once settled, and after a change of rate as a fresh instance
// with those settings sounds: nothing from before may ring out, jump or glide.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "dsp/DriftSource.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr double sineAmplitude = 0.25;

    // The sine played. Unless said otherwise it is at 300 Hz and fades in over
    // its first 20 ms: the filters ring at a hard onset (a settled instance as
    // well), and that ringing is not what is measured.
    struct Sine
    {
        double frequency = 300.0;
        double fadeSeconds = 0.02;
    };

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
    // hands each output block to `hear` with the number of samples played before it.
    void playSine (PluginProcessor& processor, juce::int64& position, double rate, int blockSize, int samples, Sine sine,
                   const std::function<void (const juce::AudioBuffer<float>&, int)>& hear)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < samples; done += blockSize)
        {
            const auto length = juce::jmin (blockSize, samples - done);
            block.setSize (2, length, false, false, true);

            for (int i = 0; i < length; ++i)
            {
                const auto t = (double) (position + i) / rate;
                const auto fade = t < sine.fadeSeconds ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / sine.fadeSeconds) : 1.0;
                const auto x = (float) (fade * sineAmplitude * std::sin (juce::MathConstants<double>::twoPi * sine.frequency * t));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            processor.processBlock (block, midi);
            position += length;
            hear (block, done);
        }
    }

    // The same, returning the highest output magnitude of the samples from `from` on.
    float runSine (PluginProcessor& processor, juce::int64& position, double rate, int blockSize, int samples,
                   int from = 0, Sine sine = {})
    {
        float peak = 0.0f;

        playSine (processor, position, rate, blockSize, samples, sine, [&] (const juce::AudioBuffer<float>& block, int done)
        {
            const auto length = block.getNumSamples();

            if (done + length > from)
            {
                const auto first = juce::jmax (0, from - done);
                peak = juce::jmax (peak, block.getMagnitude (first, length - first));
            }
        });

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

namespace
{
    // A host's change of rate and block size, the sine it plays from then on
    // (from silence, with a hard onset), and the settings as host values
    // (those not given keep their defaults).
    struct RateChange
    {
        double rateBefore;
        int blockBefore;
        double rateAfter;
        int blockAfter;
        double frequency;
        Settings settings;
    };

    // Random changes between two different rates, after which the host plays
    // blocks of the given size.
    std::vector<RateChange> randomRateChanges (int count, int blockAfter, juce::int64 seed)
    {
        const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
        const int blocks[] = { 1, 2, 32, 512 };
        constexpr int numRates = (int) std::size (rates);

        juce::Random random (seed);
        std::vector<RateChange> changes;

        for (auto& values : randomSettings (count, seed))
        {
            const auto before = random.nextInt (numRates);
            const auto after = (before + 1 + random.nextInt (numRates - 1)) % numRates;
            const auto blockBefore = blocks[random.nextInt ((int) std::size (blocks))];
            const auto frequency = std::round (50.0 * std::pow (200.0, random.nextDouble()));   // 50 Hz to 10 kHz

            changes.push_back ({ rates[before], blockBefore, rates[after], blockAfter, frequency, values });
        }

        return changes;
    }

    // How long an instance plays at the old rate before the host prepares it
    // again: a little longer than the 5513 sample frames over which the
    // state-variable sections fade in when an instance first plays.
    constexpr int framesBefore = 6000;

    // The output of the first half second at the new rate, played by an
    // instance that played at the old rate before, or by a fresh one. Both
    // draw the same drift from the preparation at the new rate on, so any
    // difference is what the one kept from before.
    juce::AudioBuffer<float> firstHalfSecond (const RateChange& change, bool afterAnotherRate)
    {
        const Sine sine { change.frequency, 0.0 };

        DriftSource::seed (3);
        PluginProcessor processor;
        applySettings (processor, change.settings);

        if (afterAnotherRate)
        {
            prepare (processor, change.rateBefore, change.blockBefore);
            juce::int64 position = 0;
            runSine (processor, position, change.rateBefore, change.blockBefore, framesBefore, 0, sine);
            processor.releaseResources();
        }

        DriftSource::seed (5);
        prepare (processor, change.rateAfter, change.blockAfter);

        // A new instance fades its shelves in from flat, which plays a cut
        // louder than it is set, while a preparation lets them glide on at
        // their settings: so the fresh one's shelves start at their settings
        // too. They do not drift, so those are exactly their gains.
        if (! afterAnotherRate)
            for (auto* shelf : { &processor.lowShelfSection, &processor.highShelfSection })
                shelf->useRamp = false;

        const auto length = (int) change.rateAfter / 2;
        juce::AudioBuffer<float> output (2, length);
        juce::int64 position = 0;

        playSine (processor, position, change.rateAfter, change.blockAfter, length, sine,
                  [&] (const juce::AudioBuffer<float>& block, int done)
        {
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, done, block, channel, 0, block.getNumSamples());
        });

        return output;
    }

    // The highest magnitude of a buffer and the sample it comes at.
    std::pair<float, int> peakOf (const juce::AudioBuffer<float>& buffer)
    {
        std::pair<float, int> peak { 0.0f, 0 };

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (const auto level = std::abs (buffer.getSample (channel, i)); level > peak.first)
                    peak = { level, i };

        return peak;
    }

    // The first half second after the change peaks no more than 0.5 dB above
    // a fresh instance's, and plays the same samples to within -100 dB of
    // that peak: the preparation leaves no trace of the rate before.
    void expectNoTrace (const RateChange& change, const std::string& name)
    {
        const auto reprepared = firstHalfSecond (change, true);
        const auto fresh = firstHalfSecond (change, false);

        const auto [peak, peakAt] = peakOf (reprepared);
        const auto [freshPeak, freshPeakAt] = peakOf (fresh);
        const auto excess = decibels (peak / freshPeak);

        auto difference = fresh;

        for (int channel = 0; channel < 2; ++channel)
            difference.addFrom (channel, 0, reprepared, channel, 0, reprepared.getNumSamples(), -1.0f);

        const auto [deviation, deviationAt] = peakOf (difference);
        const auto ms = [&] (int sample) { return 1000.0 * sample / change.rateAfter; };

        const auto description = [&]
        {
            std::ostringstream text;
            text << name << ": " << change.rateBefore << " Hz in blocks of " << change.blockBefore << " -> "
                 << change.rateAfter << " Hz in blocks of " << change.blockAfter << ", " << change.frequency << " Hz";
            return text.str();
        };

        EXPECT_LE (excess, 0.5)
            << description() << ": peak " << peak << " at " << ms (peakAt) << " ms against a fresh instance's "
            << freshPeak << " at " << ms (freshPeakAt) << " ms, " << excess << " dB";

        EXPECT_LE (deviation, 1.0e-5f * freshPeak)
            << description() << ": differs from a fresh instance by " << deviation << " at " << ms (deviationAt) << " ms";
    }
}

TEST (Repreparation, AtANewRateSettingsThatStartedWithABurstSoundAsAFreshInstance)
{
    // With these settings and changes of rate the first milliseconds came
    // through the Hammer section at full level, where a fresh instance fades
    // it in: the onset of the sine rang out up to 3.7 dB above its peak there.
    const auto random = randomSettings (40, 20250117);

    const std::pair<const char*, RateChange> changes[] = {
        { "band HB cut at 9.5 kHz, Hammer on",
          { 88200.0, 32, 176400.0, 512, 10000.0, { { kv_q735_eq4freq_sldr, 0.562247f },
                                                   { kv_q735_eq4gain_sldr, 0.246899f },
                                                   { kv_q735_hammeractv_btn, 0.786126f } } } },
        { "random settings 38", { 44100.0, 32, 88200.0, 32, 50.0, random[38] } },
        { "random settings 8", { 88200.0, 2, 48000.0, 2, 997.0, random[8] } },
        { "random settings 3", { 192000.0, 2, 96000.0, 2, 10000.0, random[3] } },
        { "random settings 10", { 176400.0, 1, 192000.0, 512, 3000.0, random[10] } },
    };

    for (auto& [name, change] : changes)
        expectNoTrace (change, name);
}

// Random settings, rates and sines, after which the host plays blocks of the
// parameter's size; the smaller blocks cost more, and have fewer cases.
class RepreparationAtRandom : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P (RepreparationAtRandom, AtANewRateEverySettingSoundsAsAFreshInstance)
{
    const auto [blockAfter, count] = GetParam();

   #if defined (__SANITIZE_ADDRESS__)
    // AddressSanitizer runs the processing several times slower; what it
    // looks for shows in a quarter of the cases as well as in all of them.
    constexpr int share = 4;
   #else
    constexpr int share = 1;
   #endif

    const auto changes = randomRateChanges (count / share, blockAfter, 20250118 + blockAfter);

    for (size_t i = 0; i < changes.size(); ++i)
        expectNoTrace (changes[i], "case " + std::to_string (i));
}

INSTANTIATE_TEST_SUITE_P (Blocks, RepreparationAtRandom,
                          ::testing::Values (std::pair { 1, 20 }, std::pair { 2, 30 }, std::pair { 32, 80 }, std::pair { 512, 100 }),
                          [] (const auto& testInfo) { return "BlocksOf" + std::to_string (testInfo.param.first); });
