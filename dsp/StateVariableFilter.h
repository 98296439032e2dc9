// The stepped high-pass and low-pass filters: the framework's topology-preserving
// state-variable filter (same settings, same arithmetic, same flush of its
// memory after each block), with both channels of a stereo block run in one loop.
// The framework's own filter is kept beside it as the reference path (see
// StereoKernels.h).
//
// prepare allocates; the setters and process do not.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include "StereoKernels.h"

#include <vector>

class StateVariableFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    StateVariableFilter();

    void setType (Type newType);
    void setCutoffFrequency (double newFrequencyHz);
    void setResonance (double newResonance);

    Type getType() const noexcept                   { return type; }
    double getCutoffFrequency() const noexcept      { return cutoffFrequency; }
    double getResonance() const noexcept            { return resonance; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Filters every channel of the buffer that was prepared, in place.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    void update() noexcept;

    double g = 0.0, h = 0.0, R2 = 0.0;
    std::vector<StereoKernels::Memory> memory = std::vector<StereoKernels::Memory> (2);
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    double cutoffFrequency = 1000.0;
    double resonance = 1.0 / std::sqrt (2.0);

    juce::dsp::StateVariableTPTFilter<double> reference;

    JUCE_DECLARE_NON_COPYABLE (StateVariableFilter)
};
