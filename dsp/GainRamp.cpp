/*
 * Applies a per-sample gain that moves across each block from previousGain times scale to
 * targetGain times scale. The gain goes either straight onto the buffer or, once prepare has sized
 * a history ring, delay samples late. process builds a Glide for the block, and fill turns it into
 * gains one chunk at a time; applyLate writes those gains into the ring at position and reads them
 * back delay samples behind. While the ring has held a single gain along its whole length,
 * historyUniform lets steady blocks skip the ring; prepare and followTarget put it back in that
 * state.
 */
#include "GainRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Gains are worked out this many at a time.
    constexpr int gainChunk = 64;
}

GainRamp::Glide::Glide (double startGain, double endGain, int numSamples) noexcept
    : start (startGain), end (endGain),
      geometric (startGain > 0.0 && endGain > 0.0 && startGain != endGain
                  && std::isfinite (startGain) && std::isfinite (endGain))
{
    // A glide from or to silence cannot be even in decibels: it is linear.
    step = geometric ? std::log (endGain / startGain) / numSamples
                     : (endGain - startGain) / numSamples;
    // The per-sample factor of a geometric glide: from 1 to 2 over 64 samples, step is ln 2 / 64 ≈
    // 0.01083 and ratio ≈ 1.01089.
    ratio = std::exp (step);
}

void GainRamp::Glide::fill (double* gains, int first, int n) const noexcept
{
    if (! geometric)
    {
        // The end gain is reached at the first sample of the next block: from 0 to 1 over 4
        // samples this gives 0, 0.25, 0.5 and 0.75.
        for (int k = 0; k < n; ++k)
            gains[k] = start + step * (first + k);

        return;
    }

    // Each chunk starts from the exact gain and steps by the ratio from there,
    // which stays within a few units in the last place of the exact gains.
    gains[0] = start * std::exp (step * first);

    for (int k = 1; k < n; ++k)
        gains[k] = gains[k - 1] * ratio;
}

//==============================================================================
void GainRamp::prepare (int maximumBlockSize, int maximumDelay)
{
    maximumBlock = juce::jmax (1, maximumBlockSize);
    // Room for one block's new gains plus maximumDelay earlier ones.
    history.assign ((size_t) (maximumBlock + juce::jmax (0, maximumDelay)), 0.0);
    position = 0;
    // Limits a delay set earlier to the new ring's range.
    setDelay (delay);

    historyUniform = true;
    // The ring reads as if the previous gain had always been applied, so the first delayed samples
    // get that gain.
    uniformGain = previousGain.load() * scale;
    samplesAtGain = (int) history.size();
}

void GainRamp::setDelay (int samples) noexcept
{
    // With at most size - maximumBlock samples of delay, a piece's writes never reach a gain that
    // a read in the same piece still needs; an unprepared ramp always has 0.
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
    // previousGain is kept without scale, so a change of scale applies to both ends of the next
    // glide.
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

    // A cleared buffer is all zeros, which no gain changes.
    if (buffer.hasBeenCleared())
        return;

    // The gains are worked out once for all channels.
    double gains[gainChunk];

    for (int first = 0; first < buffer.getNumSamples(); first += gainChunk)
    {
        const auto n = juce::jmin (gainChunk, buffer.getNumSamples() - first);
        glide.fill (gains, first, n);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel, first), gains, n);
    }
}

void GainRamp::applyLate (juce::AudioBuffer<double>& buffer, const Glide& glide) noexcept
{
    const auto size = (int) history.size();
    const auto steady = glide.start == glide.end;

    // Pieces of at most maximumBlock samples, the span that the delay limit leaves free for
    // writing.
    for (int first = 0; first < buffer.getNumSamples(); first += maximumBlock)
    {
        const auto n = juce::jmin (maximumBlock, buffer.getNumSamples() - first);

        // The ring holds only this gain, so reading it late gives the same gain; position still
        // advances to keep the ring aligned with the audio.
        if (steady && historyUniform && uniformGain == glide.end)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.applyGain (channel, first, n, glide.end);

            position = (position + n) % size;
            continue;
        }

        if (historyUniform)
        {
            // The ring's values must actually be written out before differing gains go in among
            // them.
            std::fill (history.begin(), history.end(), uniformGain);
            historyUniform = false;
        }

        // The piece's gains are written before any are read, so a delay shorter than the piece
        // reads gains of this piece.
        auto write = position;

        for (int done = 0; done < n; done += gainChunk)
        {
            double gains[gainChunk];
            const auto count = juce::jmin (gainChunk, n - done);
            glide.fill (gains, first + done, count);

            for (int k = 0; k < count; ++k)
            {
                history[(size_t) write] = gains[k];
                write = write + 1 == size ? 0 : write + 1;
            }
        }

        // The ring is written even for a cleared buffer, so later blocks still read the right late
        // gains.
        if (! buffer.hasBeenCleared())
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                auto* samples = buffer.getWritePointer (channel, first);
                // Wraps backwards: a 100-sample ring at position 10 with a delay of 30 starts
                // reading at 80.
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
