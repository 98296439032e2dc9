// PLACEHOLDER until the saturation stages land: same interface, transparent.
#pragma once

#include "SaturationUnit.h"

class HammerStage
{
public:
    explicit HammerStage (DspContext* context) : unitA (P_939::create (context)), unitB (P_939::create (context)),
                                                unitC (P_939::create (context)), unitD (P_939::create (context)) {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void setCutoff (float) {}
    void setDrive (float, float, float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    std::unique_ptr<P_939> unitA, unitB, unitC, unitD;
    float gain = 1.0f;
};

class SaturatorPair
{
public:
    explicit SaturatorPair (DspContext* context) : unitA (P_939::create (context)), unitB (P_939::create (context)) {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void setAmounts (float, float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    std::unique_ptr<P_939> unitA, unitB;
};

class DrivePair
{
public:
    explicit DrivePair (DspContext* context) : unitA (P_939::create (context)), unitB (P_939::create (context)) {}
    void prepare (const juce::dsp::ProcessSpec&, float) {}
    void setMode (bool) {}
    void setDrive (float) {}
    void setCutoff (float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    std::unique_ptr<P_939> unitA, unitB;
};

class SplitPair
{
public:
    explicit SplitPair (DspContext* context) : unitA (P_939::create (context)), unitB (P_939::create (context)) {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void setAmount (float) {}
    void setCutoff (float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    std::unique_ptr<P_939> unitA, unitB;
};

class InputStage
{
public:
    explicit InputStage (DspContext* context) : drive (context), split (context) {}
    void prepare (const juce::dsp::ProcessSpec&, float) {}
    void setCutoff (float) {}
    void setParameter (int, float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    DrivePair drive;
    SplitPair split;
    float trimDb = 0.0f;
};

class ParallelSaturationStage
{
public:
    explicit ParallelSaturationStage (DspContext* context) : drive (context), split (context), hammer (context) {}
    void prepare (const juce::dsp::ProcessSpec&, float) {}
    void setCutoff (float) {}
    void setParameter (int, float) {}
    void process (juce::AudioBuffer<double>&) noexcept {}

    DrivePair drive;
    SplitPair split;
    HammerStage hammer;
    float parallelDrive = 0.0f;
};
