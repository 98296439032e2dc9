// PLACEHOLDER until the state-variable section lands: same interface, transparent.
#pragma once

#include <juce_dsp/juce_dsp.h>

template <typename SampleType>
class API5500 : public juce::MultiTimer
{
public:
    explicit API5500 (const juce::String& sectionName) : name (sectionName) {}
    ~API5500() override { stopTimer (timerId); }

    void prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
    void setGain (double newGain)                     { gain = newGain; }
    void setFrequency (double f)                      { frequency = f; }
    void setQ (double newQ)                           { q = newQ; }
    void timerCallback (int) override {}
    void process (juce::AudioBuffer<SampleType>&) noexcept {}

    int timerId = 1;
    double sampleRate = 44100.0;
    int mode = 5;
    double frequency = 1000.0;
    double q = 0.5;
    double gain = 1.0;
    double driftPercent = 0.0;
    double driftIntervalMs = 10000.0;
    bool useRamp = false;
    juce::String name;
};
