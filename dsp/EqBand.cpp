/*
 * Sets up and runs one equaliser band as up to three biquads. prepare stores the spec, prepares
 * all three filters and sets them at once; after that, addFilters re-runs updateFilters whenever
 * the refresh interval has passed and appends the filters in use to a cascade, which process runs
 * over the buffer. updateFilters derives every setting from gainDb, frequency, bandType, off,
 * dualMono and gainDeviation. The second and third filters take their frequency and Q from the
 * main filter, so the main filter must be set first.
 */
#include "EqBand.h"

#include <cmath>

EqBand::EqBand (int type, const juce::String& bandName)
    : filterType (type),
      mainFilter (std::make_unique<BiquadFilter> (type)),
      secondFilter (std::make_unique<BiquadFilter> (type)),
      thirdFilter (std::make_unique<BiquadFilter> (type)),
      name (bandName)
{
}

void EqBand::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    lastRefreshMs = longAgoMs;

    for (auto* filter : { mainFilter.get(), secondFilter.get(), thirdFilter.get() })
        filter->prepare (spec);

    // Gives the filters their settings now, so they are already set before any block refreshes
    // them.
    updateFilters();
}

float EqBand::computeResonance() const noexcept
{
    const auto g = gainDb;

    if (filterType == 3)
    {
        // A bowl over gain, tilted upwards with frequency above 2.5 kHz.
        const auto f = frequency;
        const auto halfRate = (float) spec.sampleRate * 0.5f;
        const auto t1 = g > 0.0f ? g * 0.5f / 12.0f + 1.0f
                                 : (g + 12.0f) / 12.0f + 1.0f;

        // The frequency term is 0 at 2500 Hz and rises to 2 at half the sample rate.
        return 2.0f * (f - 2500.0f) / (halfRate - 2500.0f) - 1.5f + t1
                 + (1.6f - ((g - 1.0f) * 0.299999952f * 0.25f + 0.6f));
    }

    // Away from type 3, Q is linear in gain on each side, and both sides give 0.28 at 0 dB: 12 dB
    // gives 0.667, -2 dB about 0.416, and -12 dB gives 1.095.
    return g > 0.0f ? g * 0.387f / 12.0f + 0.28f
                    : 1.095f - (g + 12.0f) * 0.815000057f / 12.0f;
}

void EqBand::updateFilters() noexcept
{
    const auto g = gainDb;
    const auto f = frequency;

    // Per-channel gains: channel 1 takes its own deviation only in dual mono;
    // otherwise -1 makes it follow channel 0.
    const auto withDeviation = [this] (float value, float (&result)[2])
    {
        result[0] = (1.0f + gainDeviation[0]) * value;
        result[1] = dualMono ? (1.0f + gainDeviation[1]) * value : -1.0f;
    };

    // The third gain is worked out in double precision, so this variant multiplies in double
    // before narrowing.
    const auto withDeviationInDouble = [this] (double value, float (&result)[2])
    {
        result[0] = (float) ((1.0 + (double) gainDeviation[0]) * value);
        result[1] = dualMono ? (float) ((1.0 + (double) gainDeviation[1]) * value) : -1.0f;
    };

    // Frequencies: the companions follow the main filter's current (gliding) frequency.
    mainFilter->setFrequency (f);
    secondFilter->setFrequency (mainFilter->getFrequency (0), mainFilter->getFrequency (1));
    // The third filter sits a golden ratio lower: 1000 Hz gives about 618 Hz.
    thirdFilter->setFrequency ((float) ((double) mainFilter->getFrequency (0) / goldenRatio),
                               (float) ((double) mainFilter->getFrequency (1) / goldenRatio));

    const auto resonance = computeResonance();
    const auto ge = bandType == punchx2 ? 2.0f * g : g;

    // Main gain.
    {
        float mainGain = 1.0f;

        if (! off)
            mainGain = ge > -100.0f ? std::pow (10.0f, ge * 0.05f) : 0.0f;

        float gains[2];
        withDeviation (mainGain, gains);
        mainFilter->setGain (gains[0], gains[1]);
    }

    // Third gain: the opposite of the band gain, scaled down by the golden ratio.
    {
        double thirdGain = 1.0;

        if (! off)
        {
            // A 6 dB band gives about -3.71 dB here, or a gain of about 0.652.
            const auto db = -(double) ge / goldenRatio;
            thirdGain = db > -100.0 ? std::pow (10.0, db * 0.05) : 0.0;
        }

        float gains[2];
        withDeviationInDouble (thirdGain, gains);
        thirdFilter->setGain (gains[0], gains[1]);
    }

    // Second gain: on a cut, the companion gives back a little level.
    {
        // Only when the band cuts: -12 dB gives 1.2, and -2 dB gives about 1.033, which approaches
        // 1 as the cut nears 0.
        const auto level = (! off && g < 0.0f) ? 2.2f - ((ge + 12.0f) * 0.200000048f / 12.0f + 1.0f)
                                               : 1.0f;
        float gains[2];
        withDeviation (level, gains);
        secondFilter->setGain (gains[0], gains[1]);
    }

    mainFilter->setQ (resonance);
    // Twice the main Q makes the companion narrower than the main bell.
    secondFilter->setQ (2.0f * mainFilter->getQ (0), 2.0f * mainFilter->getQ (1));
    thirdFilter->setQ (mainFilter->getQ (0), mainFilter->getQ (1));
}

void EqBand::addFilters (double nowMs, BiquadFilter::Cascade& filters) noexcept
{
    // The interval is (multiplier + 1) times refreshIntervalMs: a multiplier of 0.5 with 46.97 ms
    // refreshes every 70.455 ms of audio time.
    if (nowMs - lastRefreshMs >= (double) ((refreshMultiplier + 1.0f) * refreshIntervalMs))
    {
        updateFilters();
        lastRefreshMs = nowMs;
    }

    filters.add (*mainFilter);

    // Tests the same gain as the second filter's level, so the companion runs exactly when it has
    // been set to give back level.
    if (gainDb < 0.0f)
        filters.add (*secondFilter);

    if (bandType == punchx1 || bandType == punchx2)
        filters.add (*thirdFilter);
}

void EqBand::process (juce::AudioBuffer<double>& buffer, double nowMs) noexcept
{
    // A fresh cascade for each block, holding only the filters this block runs.
    BiquadFilter::Cascade filters;
    addFilters (nowMs, filters);
    filters.process (buffer);
}
