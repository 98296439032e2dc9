// A two-channel delay of a whole number of samples, used to line the dry
// signal up with the latency of the oversampled saturation path.
#pragma once

#include <juce_dsp/juce_dsp.h>
#include <vector>

class SmoothedDelayLine
{
public:
    explicit SmoothedDelayLine (int maxDelay);

    void prepare (const juce::dsp::ProcessSpec& spec);

    // channel 0 or 1, or -1 for both
    void setDelay (double delayInSamples, int channel);
    double getDelay (int channel) const noexcept   { return delays[channel == 1 ? 1 : 0]; }
    int getCapacity() const noexcept               { return capacity; }

    // Forgets everything pushed so far: the next outputs are silence until the
    // delay has passed. The delays and positions stay.
    void clear() noexcept                          { storage.clear(); }

    void pushSample (int channel, double sample) noexcept;
    double popSample (int channel, double newDelay) noexcept;

    // Delays channels 0 and 1 in place; further channels pass unchanged.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    double sampleRate = 44100.0;
    juce::AudioBuffer<double> storage;
    std::vector<int> writePositions;
    std::vector<int> readPositions;
    double delays[2] = { 0.0, 0.0 };
    int capacity;
};
