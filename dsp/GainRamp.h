// A linear gain that glides, over one block, from the gain the previous block
// ended at to a new target.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

class GainRamp
{
public:
    GainRamp() = default;

    void setTarget (double newGain) noexcept    { targetGain.store (newGain); }
    double getTarget() const noexcept           { return targetGain.load(); }

    void process (juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto start = previousGain.load() * scale;
        const auto target = targetGain.load();
        const auto end = target * scale;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGainRamp (channel, 0, buffer.getNumSamples(), start, end);

        previousGain.exchange (target);
    }

    // For a block that skips the ramp: the next block that runs it starts from
    // the current target rather than from a gain left over from long ago.
    void followTarget() noexcept                { previousGain.store (targetGain.load()); }

    double scale = 1.0;
    std::atomic<double> targetGain { 0.0 };
    std::atomic<double> previousGain { 0.0 };
};
