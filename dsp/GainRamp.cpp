#include "GainRamp.h"

#include <algorithm>
#include <cmath>

GainRamp::Glide::Glide (double startGain, double endGain, int numSamples) noexcept
    : start (startGain), end (endGain),
      geometric (startGain > 0.0 && endGain > 0.0 && startGain != endGain
                  && std::isfinite (startGain) && std::isfinite (endGain))
{
    // A glide from or to silence cannot be even in decibels: it is linear.
    step = geometric ? std::log (endGain / startGain) / numSamples
                     : (endGain - startGain) / numSamples;
}

double GainRamp::Glide::gainAt (int k) const noexcept
{
    return geometric ? start * std::exp (step * k) : start + step * k;
}

//==============================================================================
void GainRamp::prepare (int maximumBlockSize, int maximumDelay)
{
    maximumBlock = juce::jmax (1, maximumBlockSize);
    history.assign ((size_t) (maximumBlock + juce::jmax (0, maximumDelay)), 0.0);
    position = 0;
    setDelay (delay);

    historyUniform = true;
    uniformGain = previousGain.load() * scale;
    samplesAtGain = (int) history.size();
}

void GainRamp::setDelay (int samples) noexcept
{
    delay = history.empty() ? 0 : juce::jlimit (0, (int) history.size() - maximumBlock, samples);
}

void GainRamp::followTarget() noexcept
{
    const auto target = targetGain.load();
    previousGain.store (target);

    historyUniform = true;
    uniformGain = target * scale;
    samplesAtGain = (int) history.size();
}

void GainRamp::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto start = previousGain.load() * scale;
    const auto target = targetGain.load();
    const Glide glide (start, target * scale, buffer.getNumSamples());

    if (history.empty())
        applyDirectly (buffer, glide);
    else
        applyLate (buffer, glide);

    previousGain.store (target);
}

void GainRamp::applyDirectly (juce::AudioBuffer<double>& buffer, const Glide& glide) noexcept
{
    if (glide.start == glide.end)
    {
        buffer.applyGain (glide.end);
        return;
    }

    if (buffer.hasBeenCleared())
        return;

    // The gains are worked out once for all channels, a few at a time.
    constexpr int chunk = 64;
    double gains[chunk];

    for (int first = 0; first < buffer.getNumSamples(); first += chunk)
    {
        const auto n = juce::jmin (chunk, buffer.getNumSamples() - first);

        for (int k = 0; k < n; ++k)
            gains[k] = glide.gainAt (first + k);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, first), gains, n);
    }
}

void GainRamp::applyLate (juce::AudioBuffer<double>& buffer, const Glide& glide) noexcept
{
    const auto size = (int) history.size();
    const auto steady = glide.start == glide.end;

    for (int first = 0; first < buffer.getNumSamples(); first += maximumBlock)
    {
        const auto n = juce::jmin (maximumBlock, buffer.getNumSamples() - first);

        if (steady && historyUniform && uniformGain == glide.end)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.applyGain (channel, first, n, glide.end);

            position = (position + n) % size;
            continue;
        }

        if (historyUniform)
        {
            std::fill (history.begin(), history.end(), uniformGain);
            historyUniform = false;
        }

        auto write = position;

        for (int k = 0; k < n; ++k)
        {
            history[(size_t) write] = glide.gainAt (first + k);
            write = write + 1 == size ? 0 : write + 1;
        }

        if (! buffer.hasBeenCleared())
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                auto* samples = buffer.getWritePointer (channel, first);
                auto read = position >= delay ? position - delay : position - delay + size;

                for (int k = 0; k < n; ++k)
                {
                    samples[k] *= history[(size_t) read];
                    read = read + 1 == size ? 0 : read + 1;
                }
            }
        }

        position = write;

        // Once the whole ring has held one gain, the steady blocks need not write it.
        samplesAtGain = steady && glide.end == uniformGain ? samplesAtGain + n : (steady ? n : 0);
        uniformGain = glide.end;

        if (samplesAtGain >= size)
            historyUniform = true;
    }
}
