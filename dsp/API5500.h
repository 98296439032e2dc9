// A second-order state-variable filter (topology-preserving, trapezoidal) with
// one of six outputs, scaled by a gain that wanders at random on a timer of its
// own and glides to each new value.
//
//   mode 0  low-pass         l * lp
//   mode 1  high-pass        l * hp
//   mode 2  low shelf        x + l * lp / q
//   mode 3  high shelf       x + l * hp / q
//   mode 4  band-pass        l * bp
//   mode 5  bell (default)   x + l * bp / q, a cut at a third of that depth
//
// Threads: process runs on the audio thread, as do setGain, setFrequency and
// setQ (the owner applies settings there or while the audio callback is held
// off). The drift timer fires on the message thread; what it draws reaches the
// audio thread through atomics that process picks up at its start, so the ramp
// itself is touched by the audio thread alone.
#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include "DriftSource.h"
#include "StereoKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

template <typename SampleType>
class API5500 : public juce::MultiTimer
{
public:
    explicit API5500 (const juce::String& sectionName)
        : name (sectionName)
    {
        gainRamp.reset ((int) std::floor (44100.0 * 0.25));
        startTimer (timerId, (int) driftIntervalMs.load());
    }

    ~API5500() override
    {
        stopTimer (timerId);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        memory.assign ((size_t) spec.numChannels, StereoKernels::Memory {});
        rampStepsPerSample = (int) juce::jmax (1.0, sampleRate * 0.00001);
        updateCoefficients();
    }

    // A new nominal gain: a fresh drift draw toward it, then new coefficients.
    void setGain (double newGain)
    {
        gain.store (newGain);
        timerCallback (timerId);
        updateCoefficients();
    }

    void setFrequency (double newFrequency) noexcept
    {
        frequency = newFrequency;
        updateCoefficients();
    }

    void setQ (double newQ) noexcept
    {
        q = newQ;
        updateCoefficients();
    }

    double getGain() const noexcept                { return gain.load(); }
    double getUnrampedGain() const noexcept        { return unrampedGain.load(); }
    double getDriftTarget() const noexcept         { return driftTarget.load(); }

    // Draws a new gain target (gliding) and a new unramped gain, each up to
    // driftPercent above the nominal gain. Safe on any thread.
    void timerCallback (int id) override
    {
        if (id != timerId)
            return;

        const auto nominal = gain.load();
        const auto percent = driftPercent.load();

        const auto target = (1.0 + randomPercentOf (percent)) * nominal;

        if (target != driftTarget.load())
        {
            driftTarget.store (target);
            driftGeneration.fetch_add (1, std::memory_order_release);
        }

        unrampedGain.store ((1.0 + randomPercentOf (percent)) * nominal);
    }

    SampleType processSample (int channel, SampleType input) noexcept
    {
        if (! juce::isPositiveAndBelow (channel, (int) memory.size()))
            return input;

        gainRamp.skip (rampStepsPerSample);

        const auto x = (double) input;
        auto& z1 = memory[(size_t) channel].s1;
        auto& z2 = memory[(size_t) channel].s2;

        const auto hp = (x - (g + r2) * z1 - z2) * h;
        const auto bp = g * hp + z1;
        z1 = g * hp + bp;
        const auto lp = g * bp + z2;
        z2 = g * bp + lp;

        const auto l = useRamp ? gainRamp.getCurrentValue() : blockUnrampedGain;

        switch (mode)
        {
            case 0:  return (SampleType) (l * lp);
            case 1:  return (SampleType) (l * hp);
            case 2:  return (SampleType) (x + l * lp / q);
            case 3:  return (SampleType) (x + l * hp / q);
            case 4:  return (SampleType) (l * bp);
            default: return (SampleType) (l >= 0.0 ? x + l * bp / q
                                                   : x + l * bp / (3.0 * q));
        }
    }

    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        takeDrift();
        processBlock (buffer);
    }

    // Two sections one after the other over the buffer, in one pass while both
    // hold their gains still: the same result as calling process on each in turn.
    static void processPair (API5500& first, API5500& second, juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        first.takeDrift();
        second.takeDrift();

        if (! (first.canRunSteady (buffer) && second.canRunSteady (buffer)))
        {
            first.processBlock (buffer);
            second.processBlock (buffer);
            return;
        }

        const StereoKernels::StateVariableSettings settings[2] = { first.steadySettings(), second.steadySettings() };
        StereoKernels::Memory* const memories[2] = { first.memory.data(), second.memory.data() };

        StereoKernels::stateVariablePair (buffer.getWritePointer (0), buffer.getWritePointer (1),
                                          buffer.getNumSamples(), settings, memories);

        first.flushMemory();
        second.flushMemory();
    }

    // Starts the gain again from 0, as a new section's does: the next block
    // glides from there to the latest drift target (audio thread, or while no
    // block runs).
    void restartGain() noexcept
    {
        gainRamp.setCurrentAndTargetValue (0.0);
        appliedGeneration = driftGeneration.load (std::memory_order_acquire) - 1;
    }

    // Forgets the signal it has filtered so far (audio thread).
    void clearMemory() noexcept
    {
        std::fill (memory.begin(), memory.end(), StereoKernels::Memory {});
    }

    double getCurrentRampGain() const noexcept     { return gainRamp.getCurrentValue(); }
    double getRampTarget() const noexcept          { return gainRamp.getTargetValue(); }
    double getState (int channel, int index) const noexcept
    {
        if (! juce::isPositiveAndBelow (channel, (int) memory.size()))
            return 0.0;

        const auto& m = memory[(size_t) channel];
        return index == 1 ? m.s2 : m.s1;
    }

    //==============================================================================
    const int timerId = 1;
    double g = std::tan (juce::MathConstants<double>::pi * 1000.0 / 44100.0);
    double h = 1.0 / (juce::MathConstants<double>::sqrt2 * g + 1.0 + g * g);
    double r2 = juce::MathConstants<double>::sqrt2;
    std::vector<StereoKernels::Memory> memory;
    double sampleRate = 44100.0;
    int mode = 5;
    double frequency = 1000.0;
    double q = 0.5;
    std::atomic<double> driftPercent { 0.0 };
    std::atomic<double> driftIntervalMs { 10000.0 };    // set where settings are applied, read by the message thread
    bool useRamp = false;
    juce::String name;

private:
    void updateCoefficients() noexcept
    {
        // Kept below the Nyquist frequency at every rate.
        const auto f = juce::jmin (frequency, 0.476 * sampleRate);
        g = std::tan (f * juce::MathConstants<double>::pi / sampleRate);
        r2 = 1.0 / q;
        h = 1.0 / (r2 * g + 1.0 + g * g);
    }

    // While the gain holds still, both channels run in one loop with the
    // block's gain; while it glides, sample by sample as the ramp moves.
    bool canRunSteady (const juce::AudioBuffer<SampleType>& buffer) const noexcept
    {
        return juce::jmin (buffer.getNumChannels(), (int) memory.size()) == 2 && ! gainRamp.isSmoothing()
                && StereoKernels::currentPath() != StereoKernels::Path::framework;
    }

    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        if (canRunSteady (buffer))
        {
            StereoKernels::stateVariable (buffer.getWritePointer (0), buffer.getWritePointer (1),
                                          buffer.getNumSamples(), steadySettings(), memory.data());
        }
        else
        {
            const auto channels = juce::jmin (buffer.getNumChannels(), (int) memory.size());

            for (int channel = 0; channel < channels; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    samples[i] = processSample (channel, samples[i]);
            }
        }

        flushMemory();
    }

    void flushMemory() noexcept
    {
        for (auto& m : memory)
        {
            StereoKernels::flushTinyValue (m.s1);
            StereoKernels::flushTinyValue (m.s2);
        }
    }

    StereoKernels::StateVariableSettings steadySettings() const noexcept
    {
        static_assert (std::is_same_v<SampleType, double>, "the stereo loop runs in double");
        using Output = StereoKernels::StateVariableOutput;

        StereoKernels::StateVariableSettings settings;
        settings.g = g;
        settings.r2 = r2;
        settings.h = h;
        settings.level = useRamp ? gainRamp.getCurrentValue() : blockUnrampedGain;
        settings.divisor = q;

        switch (mode)
        {
            case 0:  settings.output = Output::scaledLowPass; break;
            case 1:  settings.output = Output::scaledHighPass; break;
            case 2:  settings.output = Output::lowShelf; break;
            case 3:  settings.output = Output::highShelf; break;
            case 4:  settings.output = Output::scaledBandPass; break;
            default:
                settings.output = Output::bell;
                settings.divisor = settings.level >= 0.0 ? q : 3.0 * q;
                break;
        }

        return settings;
    }

    // Applies what the drift drew since the last block.
    void takeDrift() noexcept
    {
        const auto generation = driftGeneration.load (std::memory_order_acquire);

        if (generation != appliedGeneration)
        {
            appliedGeneration = generation;
            gainRamp.setTargetValue (driftTarget.load());
        }

        blockUnrampedGain = unrampedGain.load();
    }

    // Written by the drift (any thread), read by the audio thread.
    std::atomic<double> gain { 1.0 };
    std::atomic<double> unrampedGain { 1.0 };
    std::atomic<double> driftTarget { 0.0 };
    std::atomic<juce::uint32> driftGeneration { 0 };

    // Audio thread only.
    juce::SmoothedValue<double> gainRamp { 0.0 };
    juce::uint32 appliedGeneration = 0;
    double blockUnrampedGain = 1.0;
    int rampStepsPerSample = 1;

    JUCE_DECLARE_NON_COPYABLE (API5500)
};
