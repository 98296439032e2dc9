// Value texts of the parameters and the one text-to-value function they share.
#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace ParameterTexts
{
    juce::String dumpInfoText (float value, int maximumLength);
    juce::String onOffText (float value, int maximumLength);
    juce::String emptyText (float value, int maximumLength);
    juce::String bandFrequencyText (float value, int maximumLength);
    juce::String voicingText (float value, int maximumLength);
    juce::String hpFrequencyText (float value, int maximumLength);
    juce::String lpFrequencyText (float value, int maximumLength);
    juce::String twoDecimalText (float value, int maximumLength);
    juce::String mainOutText (float value, int maximumLength);
    juce::String bandTypeText (float value, int maximumLength);
    juce::String shelfSwitchText (float value, int maximumLength);
    juce::String shelfFrequencyText (float value, int maximumLength);
    juce::String mixText (float value, int maximumLength);
    juce::String hpfPositionText (float value, int maximumLength);

    // Band gain: two decimals while the band's Step SW is off, else one.
    juce::String bandGainText (float value, const std::atomic<float>& stepSwitch);

    // The number a text begins with (after white space), 0 when there is none.
    float parseLeadingNumber (const juce::String& text);
}
