// One equaliser band: turns frequency, gain, band type, on/off and dual mono
// into the settings of up to three biquads and runs them.
//
//   Peak     one bell; on a cut, a narrower companion bell at the same frequency
//            that gives back a little level.
//   Punchx1  as Peak, plus a bell a golden ratio lower with the opposite gain,
//            scaled down by the golden ratio.
//   Punchx2  as Punchx1 with the gain doubled.
//
// The band re-applies its settings on its own randomised millisecond schedule,
// which also picks up the drift's gain deviations and the on/off and dual-mono
// switches. The schedule's time is that of the processed audio, which the owner
// passes in, so an offline render faster than real time refreshes exactly as
// playback does. Everything here runs on the audio thread (or during preparation).
#pragma once

#include "BiquadFilter.h"

#include <memory>

class EqBand
{
public:
    EqBand (int type, const juce::String& bandName);

    // Also starts the refresh schedule again: the first block after it refreshes.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Recomputes and sets the settings of the three filters.
    void updateFilters() noexcept;

    // Refreshes when the schedule is due at nowMs (the time of the block's first
    // sample in the processed audio), then adds the filters that run to the
    // cascade, for the caller to run (so that consecutive bands run in one pass).
    void addFilters (double nowMs, BiquadFilter::Cascade& cascade) noexcept;

    // The same, running the band's filters over the buffer in place.
    void process (juce::AudioBuffer<double>& buffer, double nowMs) noexcept;

    void setGainDeviation (float deviation0, float deviation1) noexcept    { gainDeviation[0] = deviation0; gainDeviation[1] = deviation1; }
    void setRefreshInterval (float multiplier, float ms) noexcept          { refreshMultiplier = multiplier; refreshIntervalMs = ms; }

    // The resonance of the main filter for the current gain and frequency.
    float computeResonance() const noexcept;

    static constexpr double goldenRatio = 1.6180339887498949;

    enum BandType { punchx1 = 0, punchx2 = 1, peak = 2 };

    int filterType;
    std::unique_ptr<BiquadFilter> mainFilter;
    std::unique_ptr<BiquadFilter> secondFilter;
    std::unique_ptr<BiquadFilter> thirdFilter;
    static constexpr double longAgoMs = -1.0e9;
    double lastRefreshMs = longAgoMs;            // long ago: the first block refreshes
    int bandType = peak;
    bool dualMono = true;
    bool off = false;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    float frequency = 10.0f;
    float gainDb = -2.0f;
    float gainDeviation[2] = { 0.0f, -1.0f };    // a channel-1 value of -1 makes channel 1 follow channel 0
    float refreshMultiplier = 0.0f;              // interval multiplier minus 1
    float refreshIntervalMs = 46.97f;
    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE (EqBand)
};
