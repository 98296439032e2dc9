// Small helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "platform/Documents.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace TestSupport
{
    // Switches the process to a locale that writes numbers with a decimal
    // comma, as hosts do with the user's locale, and back at the end.
    class DecimalCommaLocale
    {
    public:
        DecimalCommaLocale() : previous (std::setlocale (LC_ALL, nullptr))
        {
            for (auto* candidate : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8" })
            {
                if (std::setlocale (LC_ALL, candidate) != nullptr && std::string (std::localeconv()->decimal_point) == ",")
                {
                    name = candidate;
                    return;
                }
            }

            std::setlocale (LC_ALL, previous.c_str());
        }

        ~DecimalCommaLocale()   { std::setlocale (LC_ALL, previous.c_str()); }

        std::string name;

    private:
        std::string previous;
    };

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

    // The saturation unit's two curves, as its shaper mode names them.
    constexpr int cubicShaper = 0, sineShaper = 1;

    // Whether two values have the same bits; with nanMatchesNaN, any two NaNs count as the same.
    inline bool sameBits (double a, double b, bool nanMatchesNaN = false)
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0 || (nanMatchesNaN && std::isnan (a) && std::isnan (b));
    }

    // Fails at the first sample whose bits differ from the expected buffer's.
    template <typename Type>
    void expectSameBits (const juce::AudioBuffer<Type>& actual, const juce::AudioBuffer<Type>& expected,
                         const std::string& what, bool nanMatchesNaN = false)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;

        for (int c = 0; c < expected.getNumChannels(); ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits ((double) actual.getSample (c, i), (double) expected.getSample (c, i), nanMatchesNaN))
                    << what << ", channel " << c << ", sample " << i << ": "
                    << actual.getSample (c, i) << " instead of " << expected.getSample (c, i);
    }

    // Sets environment variables and puts the old values back when restored or
    // destroyed; a null value removes the variable.
    class Environment
    {
    public:
        ~Environment()  { restore(); }

        void set (const std::string& name, const char* value)
        {
            if (saved.count (name) == 0)
            {
                const auto* old = std::getenv (name.c_str());
                saved[name] = old ? std::optional<std::string> (old) : std::nullopt;
            }

            value ? setenv (name.c_str(), value, 1) : unsetenv (name.c_str());
        }

        void restore()
        {
            for (auto& [name, value] : saved)
                value ? setenv (name.c_str(), value->c_str(), 1) : unsetenv (name.c_str());

            saved.clear();
        }

    private:
        std::map<std::string, std::optional<std::string>> saved;
    };
}
