// Small random wandering of settings, as analogue equipment does.
#include "PluginProcessor.h"
#include "../dsp/DriftSource.h"

namespace
{
    // Returns the amount of the first [lower, upper) pair that holds gain, reading two range
    // entries per amount. A gain outside every pair, or a NaN, gets 30. Example with the lmb
    // tables: 7 dB lies in [6, 9) and gives 0.35.
    float driftAmount (const juce::Array<float>& ranges, const juce::Array<float>& amounts, float gain)
    {
        for (int i = 0; i < amounts.size(); ++i)
            if (ranges[2 * i] <= gain && gain < ranges[2 * i + 1])
                return amounts[i];

        return 30.0f;
    }

    bool isDue (double now, double lastTime, double intervalMs)
    {
        return now - lastTime >= intervalMs;
    }
}

void PluginProcessor::applyDrift()
{
    auto& m = parameterMirror;
    // Every due-check in this call compares against this one reading of audioClockMs.
    const auto now = audioClockMs;

    struct BandDrift
    {
        EqBand& band;
        const std::atomic<float>& gain;
        const juce::Array<float>& ranges;
        const juce::Array<float>& amounts;
        float intervalMs;
    };

    const BandDrift bands[] = {
        { bandLB,  m.eq1gain, lbDriftRanges,  lbDriftAmounts,  39.0f },
        { bandLMB, m.eq2gain, lmbDriftRanges, lmbDriftAmounts, 22.0f },
        { bandMHB, m.eq3gain, hmbDriftRanges, hmbDriftAmounts, 16.0f },
        { bandHB,  m.eq4gain, hbDriftRanges,  hbDriftAmounts,  7.0f },
    };

    for (auto& b : bands)
    {
        // The deviation amount follows the band's current gain, and each channel gets its own
        // random draw. The refresh interval combines a fresh random value with a fixed base per
        // band, from 39 ms for the low band to 7 ms for the high band.
        const auto amount = (double) driftAmount (b.ranges, b.amounts, b.gain.load());
        const auto channel0 = (float) randomPercentOf (amount);
        const auto channel1 = (float) randomPercentOf (amount);
        b.band.setGainDeviation (channel0, channel1);
        b.band.setRefreshInterval ((float) randomPercentOf ((double) 0.15f), b.intervalMs);
    }

    {
        const auto r = randomPercentOf ((double) 0.01f);

        if (isDue (now, tremorDriftTime, (1.0 + r) * 160.0))
        {
            const auto t = m.trgain.load();
            const auto r1 = randomPercentOf (5.18);
            const auto r2 = randomPercentOf (5.18);
            const auto r3 = randomPercentOf (5.18);

            // At most once per roughly 160 ms, the tremor filter follows trgain. Its frequency
            // centre is t × 15.57 + 7.83 (t = 1 gives 23.4) and its gain centre is t + 0.7107,
            // each scaled by 1 plus its own random value.
            tremorFilter.setFrequency ((float) ((1.0 + r1) * (double) (t * 15.57f + 7.83f)));
            tremorFilter.setGain ((float) ((1.0 + r2) * (double) (t + 0.7107f)));
            tremorFilter.setQ ((float) ((1.0 + r3) * 0.9));
            tremorDriftTime = now;
        }
    }

    const auto driftResonance = [this, now] (const std::atomic<float>& step, const juce::Array<float>& driftTable,
                                        double& lastTime, void (PluginProcessor::*update) (float))
    {
        const auto r = randomPercentOf ((double) 0.15f);
        // The filter's step indexes the Q-drift table, clamped so an out-of-range step uses the
        // first or last entry. The random values are drawn on every call, even when no update is
        // due.
        const auto k = juce::jlimit (0, driftTable.size() - 1, (int) step.load());
        const auto dq = randomPercentOf ((double) driftTable[k]);

        if (isDue (now, lastTime, (1.0 + r) * 90.0))
        {
            (this->*update) ((float) dq);
            lastTime = now;
        }
    };

    driftResonance (m.hpf, hpQDrift, highPassDriftTime, &PluginProcessor::updateHighPass);
    driftResonance (m.lpf, lpQDrift, lowPassDriftTime, &PluginProcessor::updateLowPass);

    {
        const auto r = randomPercentOf (0.003);

        // A fixed 30.368 ms interval, without the random stretch the other sections use.
        if (isDue (now, subsonicDriftTime, 30.368))
        {
            subsonicHighPass.setFrequency ((float) ((1.0 + r) * subsonicFrequency));
            subsonicDriftTime = now;
        }
    }
}
