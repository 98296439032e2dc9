/*
 * Adds one double buffer into another in place, over the channels and samples they share, and
 * returns the target so calls can be chained.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// target += source, sample by sample, over the channels and samples both have.
inline juce::AudioBuffer<double>& addBuffers (juce::AudioBuffer<double>& target,
                                              const juce::AudioBuffer<double>& source) noexcept
{
    // Channels or samples beyond the overlap are left untouched, and an empty overlap adds
    // nothing.
    const auto channels = juce::jmin (target.getNumChannels(), source.getNumChannels());
    const auto samples = juce::jmin (target.getNumSamples(), source.getNumSamples());

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* t = target.getWritePointer (channel);
        const auto* s = source.getReadPointer (channel);

        for (int i = 0; i < samples; ++i)
            t[i] = s[i] + t[i];
    }

    return target;
}
