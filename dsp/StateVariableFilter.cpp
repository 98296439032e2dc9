/*
 * Keeps the filter's settings and per-channel memory, and runs either the framework filter or the
 * paired kernel, as StereoKernels::currentPath selects. Every setter passes its value to both, so
 * whichever path runs has the current settings.
 */
#include "StateVariableFilter.h"

StateVariableFilter::StateVariableFilter()
{
    // Gives g, R2 and h values from the default settings before prepare runs.
    update();
}

void StateVariableFilter::setType (Type newType)
{
    // The type only picks which output the kernel returns, so no coefficient is recomputed.
    type = newType;
    reference.setType (newType);
}

void StateVariableFilter::setCutoffFrequency (double newFrequencyHz)
{
    cutoffFrequency = newFrequencyHz;
    update();
    reference.setCutoffFrequency (newFrequencyHz);
}

void StateVariableFilter::setResonance (double newResonance)
{
    resonance = newResonance;
    update();
    reference.setResonance (newResonance);
}

void StateVariableFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    memory.resize (spec.numChannels);
    reset();
    update();
    reference.prepare (spec);
}

void StateVariableFilter::reset() noexcept
{
    std::fill (memory.begin(), memory.end(), StereoKernels::Memory {});
    reference.reset();
}

void StateVariableFilter::update() noexcept
{
    // Example: 1000 Hz at 44100 Hz with the default resonance 1/sqrt 2 gives g ≈ 0.0714, R2 ≈
    // 1.414 and h ≈ 0.904.
    g  = std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    R2 = 1.0 / resonance;
    h  = 1.0 / (1.0 + R2 * g + g * g);
}

void StateVariableFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = juce::jmin (buffer.getNumChannels(), (int) memory.size());
    const auto numSamples = buffer.getNumSamples();

    if (StereoKernels::currentPath() == StereoKernels::Path::framework)
    {
        auto block = juce::dsp::AudioBlock<double> (buffer).getSubsetChannelBlock (0, (size_t) channels);
        reference.process (juce::dsp::ProcessContextReplacing<double> (block));
        return;
    }

    StereoKernels::StateVariableSettings settings;
    settings.g = g;
    settings.r2 = R2;
    settings.h = h;
    settings.output = type == Type::highpass ? StereoKernels::StateVariableOutput::highPass
                    : type == Type::bandpass ? StereoKernels::StateVariableOutput::bandPass
                                             : StereoKernels::StateVariableOutput::lowPass;

    // Channels go in pairs; an odd last channel runs alone with a null second pointer.
    for (int c = 0; c < channels; c += 2)
    {
        auto* second = c + 1 < channels ? buffer.getWritePointer (c + 1) : nullptr;
        StereoKernels::stateVariable (buffer.getWritePointer (c), second, numSamples, settings, memory.data() + c);
    }

    for (auto& m : memory)
    {
        juce::dsp::util::snapToZero (m.s1);
        juce::dsp::util::snapToZero (m.s2);
    }
}
