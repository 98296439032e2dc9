#include "ParameterTexts.h"
#include "Constants.h"

namespace ParameterTexts
{
    namespace
    {
        juce::String decimals (double value, int places)   { return juce::String (value, places); }

        juce::String tableEntry (const juce::StringArray& table, float value)
        {
            return table[juce::jlimit (0, table.size() - 1, (int) value)];
        }
    }

    juce::String dumpInfoText (float, int)           { return " "; }
    juce::String onOffText (float value, int)        { return value > 0.5f ? "ON" : "OFF"; }
    juce::String emptyText (float, int)              { return {}; }
    juce::String voicingText (float value, int)      { return decimals (value, 1); }
    juce::String hpFrequencyText (float value, int)  { return tableEntry (hpLabels, value); }
    juce::String lpFrequencyText (float value, int)  { return tableEntry (lpLabels, value); }
    juce::String twoDecimalText (float value, int)   { return decimals (value, 2); }
    juce::String mainOutText (float value, int)      { return decimals (value, 1) + "dB"; }
    juce::String shelfSwitchText (float value, int)  { return value > 0.5f ? "HS ON" : "HS OFF"; }
    juce::String mixText (float value, int)          { return decimals (value, 0) + "%D"; }
    juce::String hpfPositionText (float value, int)  { return value > 0.5f ? "Post Hammer" : "Pre Hammer"; }

    juce::String bandTypeText (float value, int)
    {
        if (value == 0.0f)  return "Punchx1";
        if (value == 1.0f)  return "Punchx2";
        return "Peak";
    }

    juce::String bandFrequencyText (float value, int)
    {
        if (value >= 1000.0f)
            return decimals (value / 1000.0f, 1) + "K";

        return decimals (value, 0);
    }

    juce::String shelfFrequencyText (float value, int)
    {
        if (value >= 1000.0f)
            return decimals (value / 1000.0f, 2) + "K";

        return decimals (value, 0);
    }

    juce::String bandGainText (float value, const std::atomic<float>& stepSwitch)
    {
        return decimals (value, stepSwitch.load() == 0.0f ? 2 : 1);
    }

    float parseLeadingNumber (const juce::String& text)
    {
        return text.getFloatValue();
    }
}
