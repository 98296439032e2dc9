// Small helpers shared by the unit tests.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "platform/Documents.h"

#include <cmath>
#include <cstdlib>

namespace TestSupport
{
    // The documents folder that the test run points the plug-in at.
    inline juce::File documentsFolder()
    {
        return juce::File (std::getenv (Platform::documentsFolderVariable));
    }

    // A buffer holding a sine of the given frequency and amplitude.
    template <typename Type>
    juce::AudioBuffer<Type> sine (int channels, int samples, double frequency, double sampleRate, double amplitude = 1.0)
    {
        juce::AudioBuffer<Type> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (Type) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

        return buffer;
    }

    // A buffer holding one value everywhere.
    inline juce::AudioBuffer<double> constant (int channels, int samples, double value)
    {
        juce::AudioBuffer<double> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);

        return buffer;
    }

    // A buffer of reproducible noise in [-amplitude, amplitude].
    template <typename Type>
    juce::AudioBuffer<Type> noise (int channels, int samples, juce::int64 seed = 1, double amplitude = 0.5)
    {
        juce::Random random (seed);
        juce::AudioBuffer<Type> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (Type) (amplitude * (2.0 * random.nextDouble() - 1.0)));

        return buffer;
    }
}
