// The saturating blocks of the chain, each built from a few waveshaping units.
// All of them work in place on double-precision buffers on the audio thread.
#pragma once

#include "SaturationUnit.h"

#include <atomic>
#include <memory>
#include <utility>

// Four units in a difference arrangement: (B then D) - (A then C) + dry. With
// equal amounts the two paths cancel; B and D get 0.22 more per unit of drive.
class HammerStage
{
public:
    explicit HammerStage (DspContext* context);

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    void setCutoff (float frequency) noexcept;
    void setDrive (float v, float ampA, float ampB) noexcept;
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    float cutoff = 20.0f;
    DspContext* rateSource;
    std::unique_ptr<P_939> unitA, unitB, unitC, unitD;
    float gain = 1.0f;

private:
    friend class ParallelSaturationStage;
    void processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept;

    // The two paths of a piece of the block, for up to two channels at a time.
    static constexpr int scratchChannels = 2, scratchLength = 256;
    double pathA[scratchChannels][scratchLength];
    double pathB[scratchChannels][scratchLength];
};

// A cubic unit, then a sine unit, then a fixed trim of -0.1 dB.
class SaturatorPair
{
public:
    explicit SaturatorPair (DspContext* context);

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // The sine unit gets b, the cubic unit a.
    void setAmounts (float a, float b) noexcept;
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    DspContext* rateSource;
    std::unique_ptr<P_939> unitA, unitB;
    float outputDb = -0.1f;
    float cutoff = 20.0f;
};

// A cubic unit, then a sine unit, whose amounts and trim follow a drive value.
// Voicing 1 is the input stage's, voicing 0 the parallel stage's.
class DrivePair
{
public:
    explicit DrivePair (DspContext* context);

    void prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive) noexcept;
    void setCutoff (float frequency) noexcept;
    void setMode (bool newMode) noexcept   { mode = newMode; }
    void setDrive (float x) noexcept;

    // The amounts of the cubic unit and of the sine unit.
    std::pair<float, float> getAmounts() const noexcept   { return { unitB->amount, unitA->amount }; }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    DspContext* rateSource;
    std::unique_ptr<P_939> unitA, unitB;
    float outputDb = 0.0f;
    float mode1AmountA = 0.015f, mode1AmountB = 0.19f;
    float mode0AmountA = 0.045f, mode0AmountB = 0.57f;
    float cutoff = 15.0f;
    std::atomic<float> drive { 0.0f };
    float driveMin = -100.0f;
    bool mode = false;

private:
    friend class ParallelSaturationStage;
    void processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept;
};

// Two cubic units in series sharing one amount: up to 1 it drives the first,
// the excess above 1 drives the second.
class SplitPair
{
public:
    explicit SplitPair (DspContext* context);

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    void setCutoff (float frequency) noexcept;
    void setAmount (float x) noexcept;
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    DspContext* rateSource;
    float cutoff = 15.0f;
    std::unique_ptr<P_939> unitA, unitB;

private:
    friend class ParallelSaturationStage;
    void processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept;
};

// The drive stage at the head of the chain: the saturators see the signal
// 18 dB down and the level is restored after them.
class InputStage
{
public:
    explicit InputStage (DspContext* context);

    void prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive) noexcept;
    void setCutoff (float frequency) noexcept;

    // 0: drive, 2: split amount; other indices do nothing.
    void setParameter (int index, float x) noexcept;
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    DspContext* rateSource;
    DrivePair drive;
    SplitPair split;
    float trimDb = 0.0f;
};

// Adds a saturated copy of the signal 65 dB down, on every block.
class ParallelSaturationStage
{
public:
    explicit ParallelSaturationStage (DspContext* context);

    // Also sizes the scratch buffer for the spec's channels and block size,
    // so that processing never allocates.
    void prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive);
    void setCutoff (float frequency) noexcept;

    // 0: drive from parallelDrive, 1: hammer drive x with the drive pair's
    // amounts, 2: split amount from parallelDrive; x is used by index 1 only.
    void setParameter (int index, float x) noexcept;
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    DspContext* rateSource;
    DrivePair drive;
    SplitPair split;
    HammerStage hammer;
    float parallelDrive = 0.0f;

private:
    juce::AudioBuffer<double> scratch;
};
