// PLACEHOLDER until the band model lands: same interface, transparent.
#pragma once

#include "BiquadFilter.h"
#include <memory>

class EqBand
{
public:
    EqBand (int type, const juce::String& bandName)
        : filterType (type),
          mainFilter (std::make_unique<BiquadFilter> (type)),
          secondFilter (std::make_unique<BiquadFilter> (type)),
          thirdFilter (std::make_unique<BiquadFilter> (type)),
          name (bandName) {}

    void prepare (const juce::dsp::ProcessSpec& s) { spec = s; }
    void updateFilters() {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setGainDeviation (float d0, float d1)            { gainDeviation[0] = d0; gainDeviation[1] = d1; }
    void setRefreshInterval (float multiplier, float ms)  { refreshMultiplier = multiplier; refreshIntervalMs = ms; }

    int filterType;
    std::unique_ptr<BiquadFilter> mainFilter, secondFilter, thirdFilter;
    juce::uint32 lastRefresh = 0;
    int bandType = 2;
    bool dualMono = true;
    bool off = false;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    float frequency = 10.0f;
    float gainDb = -2.0f;
    float gainDeviation[2] = { 0.0f, -1.0f };
    float refreshMultiplier = 0.0f;
    float refreshIntervalMs = 46.97f;
    juce::String name;
};
