// Dry/wet mix at the end of the chain, on the framework's dry/wet mixer.
// The caller copies the processed signal into wetBuffer before process().
#pragma once

#include <juce_dsp/juce_dsp.h>

class MixStage
{
public:
    MixStage();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // dryFraction 0 gives the processed signal alone, 1 the dry input alone.
    void setMix (float dryFraction);

    double getWetProportion() const noexcept   { return wetProportion; }

    // Ends a glide of the proportions under way: the next block mixes at the
    // proportion last set. Only while no block is being processed.
    void skipGlide();

    // Mixes `dry` with wetBuffer and writes the result into `dry`.
    void process (juce::AudioBuffer<double>& dry);

    juce::AudioBuffer<double> wetBuffer { 2, 4096 };

private:
    juce::dsp::DryWetMixer<double> mixer;
    double wetProportion = 1.0;
};
