/*
 * Mixes the block with wetBuffer through the framework's dry/wet mixer, on a linear rule with no
 * wet latency, and leaves the result in the block passed in.
 */
#include "MixStage.h"

MixStage::MixStage()
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetLatency (0.0);
}

void MixStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    wetBuffer.setSize (juce::jmax (2, (int) spec.numChannels), (int) spec.maximumBlockSize);
    wetBuffer.clear();
    mixer.reset();
    mixer.prepare (spec);
}

void MixStage::setMix (float dryFraction)
{
    // A dryFraction of 0.25 gives a wet proportion of 0.75; values outside 0 to 1 are clamped.
    wetProportion = juce::jlimit (0.0, 1.0, (double) (1.0f - dryFraction));
    mixer.setWetMixProportion (wetProportion);
}

void MixStage::skipGlide()
{
    mixer.reset();
}

void MixStage::process (juce::AudioBuffer<double>& dry)
{
    mixer.pushDrySamples (juce::dsp::AudioBlock<double> (dry));
    mixer.mixWetSamples (juce::dsp::AudioBlock<double> (wetBuffer));

    // The mixer leaves its result in wetBuffer, so it is copied back unless the caller passed
    // wetBuffer itself.
    if (&dry != &wetBuffer)
        dry.makeCopyOf (wetBuffer, true);
}
