/*
 * Delays each of two channels by a whole number of samples through one ring per channel, whose
 * write and read positions both step down by one a sample. With a delay of k, a sample pushed at
 * step n comes out at step n + k, provided each step pushes before it pops. process does this over
 * a block; pushSample then popSample do it one sample at a time. prepare must run first, as it
 * sizes the rings and starts every position at zero.
 */
#include "SmoothedDelayLine.h"

// Until prepare runs, this capacity only bounds setDelay; the ring has no storage yet.
SmoothedDelayLine::SmoothedDelayLine (int maxDelay)
    : capacity (juce::jmax (4, maxDelay + 1))
{
}

void SmoothedDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // From here the ring holds one second of audio, e.g. 48000 samples at 48 kHz, whatever the
    // constructor was given.
    capacity = juce::jmax (1, (int) spec.sampleRate);
    storage.setSize ((int) spec.numChannels, capacity);
    storage.clear();
    writePositions.assign (spec.numChannels, 0);
    readPositions.assign (spec.numChannels, 0);
}

void SmoothedDelayLine::setDelay (double delayInSamples, int channel)
{
    // The clamp to 0 .. capacity - 1 keeps read + delay below twice the capacity, so process needs
    // only one subtraction to wrap it.
    const auto value = delayInSamples < 0.0 ? 0.0 : juce::jmin ((double) (capacity - 1), delayInSamples);

    // Channel values other than -1, 0 and 1 are ignored.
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
    // A negative newDelay keeps the current delay.
    if (newDelay >= 0.0)
        setDelay (newDelay, channel);

    // The fractional part is dropped, so a delay of 2.7 returns the sample pushed two steps
    // earlier.
    const auto k = (int) delays[channel];
    auto& readPosition = readPositions[(size_t) channel];
    const auto result = storage.getSample (channel, (readPosition + k) % capacity);
    readPosition = (readPosition + capacity - 1) % capacity;
    return result;
}

void SmoothedDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = juce::jmin (2, buffer.getNumChannels(), storage.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    // The same steps as pushSample and popSample, in runs over which neither
    // position wraps, so the loop inside has no wrap to check.
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto* ring = storage.getWritePointer (channel);
        const auto delay = (int) delays[channel];
        auto write = writePositions[(size_t) channel];
        auto read = readPositions[(size_t) channel];

        for (int i = 0; i < numSamples;)
        {
            auto index = read + delay;

            // read is below capacity and delay at most capacity - 1, so one subtraction brings
            // index back into range.
            if (index >= capacity)
                index -= capacity;

            // Both positions move down by one a step.
            const auto run = juce::jmin (numSamples - i, write + 1, index + 1);
            auto* pushed = ring + write;
            const auto* popped = ring + index;

            for (int k = 0; k < run; ++k)
            {
                // The push comes before the pop, as with pushSample then popSample. Read and write
                // start together and move together, so with a delay of 0 index equals write and
                // each output is its own input.
                pushed[-k] = samples[i + k];
                samples[i + k] = popped[-k];
            }

            i += run;
            write = write >= run ? write - run : write - run + capacity;
            read = read >= run ? read - run : read - run + capacity;
        }

        writePositions[(size_t) channel] = write;
        readPositions[(size_t) channel] = read;
    }
}
