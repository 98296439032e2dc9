// PLACEHOLDER until the biquad filters land: same interface, transparent.
#pragma once

#include <juce_dsp/juce_dsp.h>

class BiquadFilter
{
public:
    explicit BiquadFilter (int filterType) : type (filterType) {}

    void prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
    void setFrequency (float f0, float f1 = -1.0f) { frequency[0] = f0 > 0 ? f0 : 5.0f; frequency[1] = f1 > 0 ? f1 : frequency[0]; }
    void setQ (float q0, float q1 = -1.0f)         { q[0] = q0; q[1] = q1 > 0 ? q1 : q0; }
    void setGain (float g0, float g1 = -1.0f)      { gain[0] = g0; gain[1] = g1 > 0 ? g1 : g0; }
    float getFrequency (int channel) const         { return frequency[channel == 1 ? 1 : 0]; }
    float getQ (int channel) const                 { return q[channel == 1 ? 1 : 0]; }
    float getGain (int channel) const              { return gain[channel == 1 ? 1 : 0]; }
    void updateCoefficients() {}
    void process (juce::AudioBuffer<double>&) noexcept {}

private:
    double sampleRate = 44100.0;
    float frequency[2] = { 100.0f, 100.0f };
    float q[2] = { 0.707f, 0.707f };
    float gain[2] = { 1.0f, 1.0f };
    int type;
};
