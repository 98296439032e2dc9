// Value texts of the parameters and the one text-to-value function they share.
#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <optional>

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

    // Text-to-value, one reader for each kind of value text. A reader takes
    // what its kind shows (with or without a space before a unit, in any
    // letter case) and plain numbers, whatever the process locale. It gives
    // nothing for a text that names no value; the parameter keeps its value.
    using TextReader = std::optional<float> (*) (const juce::String&);

    std::optional<float> readNumber (const juce::String& text);        // "0.25"
    std::optional<float> readDecibels (const juce::String& text);      // "-3.5", "6.5dB"
    std::optional<float> readFrequency (const juce::String& text);     // "420", "1.5K", "12 kHz", "800Hz"
    std::optional<float> readMix (const juce::String& text);           // "50", "50%", "50 %D"
    std::optional<float> readOnOff (const juce::String& text);         // "ON", "OFF"
    std::optional<float> readShelfSwitch (const juce::String& text);   // "HS ON", "HS OFF"
    std::optional<float> readBandType (const juce::String& text);      // "Punchx1", "Punchx2", "Peak"
    std::optional<float> readHpfPosition (const juce::String& text);   // "Pre Hammer", "Post Hammer"

    // The high-pass and low-pass positions: a label of their table ("OFF",
    // "3.5K"), or else the position whose label lies nearest a frequency.
    std::optional<float> readHpFrequency (const juce::String& text);
    std::optional<float> readLpFrequency (const juce::String& text);
}
