// A gain that glides, over one block, from the gain the previous block ended
// at to a new target.
//
// Between two positive gains it glides evenly in decibels (geometrically), so
// a ramp to g and another ramp to 1/g over the same samples are each other's
// reciprocal at every sample: a drive put in before a stage and taken off after
// it cancels exactly, however long the block. A ramp can also apply its gains
// a number of samples late, to take a drive off a signal that the stage in
// between has delayed by that much.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

class GainRamp
{
public:
    GainRamp() = default;

    // Makes room for applying the gains up to maximumDelay samples late, for
    // blocks of up to maximumBlockSize samples. Allocates. An unprepared ramp
    // applies its gains as it glides.
    void prepare (int maximumBlockSize, int maximumDelay);

    // How many samples late the gains are applied (0 to the prepared maximum).
    void setDelay (int samples) noexcept;
    int getDelay() const noexcept               { return delay; }

    void setTarget (double newGain) noexcept    { targetGain.store (newGain); }
    double getTarget() const noexcept           { return targetGain.load(); }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // For a block that skips the ramp: the next block that runs it starts from
    // the current target, as if it had held that gain all along.
    void followTarget() noexcept;

    double scale = 1.0;
    std::atomic<double> targetGain { 0.0 };
    std::atomic<double> previousGain { 0.0 };

private:
    // The gains of one glide over a block.
    struct Glide
    {
        Glide (double start, double end, int numSamples) noexcept;

        // The gains of samples first to first + n - 1 of the block.
        void fill (double* gains, int first, int n) const noexcept;

        double start, end;
        bool geometric;
        double step, ratio;
    };

    void applyDirectly (juce::AudioBuffer<double>& buffer, const Glide& glide) noexcept;
    void applyLate (juce::AudioBuffer<double>& buffer, const Glide& glide) noexcept;

    // The gains of the latest samples, in a ring: the block's own gains are
    // written ahead of the `delay` samples before them.
    std::vector<double> history;
    int maximumBlock = 0;
    int position = 0;       // where the next sample's gain goes
    int delay = 0;

    // While the whole ring holds one gain its values are not written.
    bool historyUniform = true;
    double uniformGain = 0.0;
    int samplesAtGain = 0;  // samples since the gain last changed
};
