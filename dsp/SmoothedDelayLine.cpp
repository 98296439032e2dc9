#include "SmoothedDelayLine.h"

SmoothedDelayLine::SmoothedDelayLine (int maxDelay)
    : capacity (juce::jmax (4, maxDelay + 1))
{
}

void SmoothedDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    capacity = juce::jmax (1, (int) spec.sampleRate);
    storage.setSize ((int) spec.numChannels, capacity);
    storage.clear();
    writePositions.assign (spec.numChannels, 0);
    readPositions.assign (spec.numChannels, 0);
}

void SmoothedDelayLine::setDelay (double delayInSamples, int channel)
{
    const auto value = delayInSamples < 0.0 ? 0.0 : juce::jmin ((double) (capacity - 1), delayInSamples);

    if (channel == -1)
        delays[0] = delays[1] = value;
    else if (channel == 0 || channel == 1)
        delays[channel] = value;
}

void SmoothedDelayLine::pushSample (int channel, double sample) noexcept
{
    storage.setSample (channel, writePositions[(size_t) channel], sample);
    writePositions[(size_t) channel] = (writePositions[(size_t) channel] + capacity - 1) % capacity;
}

double SmoothedDelayLine::popSample (int channel, double newDelay) noexcept
{
    if (newDelay >= 0.0)
        setDelay (newDelay, channel);

    const auto k = (int) delays[channel];
    auto& readPosition = readPositions[(size_t) channel];
    const auto result = storage.getSample (channel, (readPosition + k) % capacity);
    readPosition = (readPosition + capacity - 1) % capacity;
    return result;
}

void SmoothedDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = juce::jmin (2, buffer.getNumChannels(), storage.getNumChannels());

    // The same steps as pushSample and popSample, with the positions kept in
    // registers and the wrap done by comparison instead of a division.
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto* ring = storage.getWritePointer (channel);
        const auto delay = (int) delays[channel];
        auto write = writePositions[(size_t) channel];
        auto read = readPositions[(size_t) channel];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ring[write] = samples[i];
            write = write == 0 ? capacity - 1 : write - 1;

            auto index = read + delay;

            if (index >= capacity)
                index -= capacity;

            samples[i] = ring[index];
            read = read == 0 ? capacity - 1 : read - 1;
        }

        writePositions[(size_t) channel] = write;
        readPositions[(size_t) channel] = read;
    }
}
