/*
 * Turns raw parameter values into the texts the host and the editor show, and turns typed texts
 * back into values. Formatters round with a fixed number of decimals, pick a word from a
 * threshold, or pick an entry from a label table. Readers layer on one another. readQuantity
 * parses a leading number with NumberText and then accepts an optional "K" and a unit.
 * readWordOrNumber tries fixed words before falling back to readNumber. readTablePosition tries
 * exact labels before falling back to the nearest parsed frequency. No reader reports failure by
 * value: each gives an empty optional, and the caller decides what to keep.
 */
#include "ParameterTexts.h"
#include "Constants.h"
#include "NumberText.h"

#include <cmath>
#include <limits>

namespace ParameterTexts
{
    namespace
    {
        juce::String decimals (double value, int places)   { return juce::String (value, places); }

        juce::String tableEntry (const juce::StringArray& table, float value)
        {
            // The value is truncated, then clamped into the table, so 3.7 picks entry 3 and any
            // negative value picks entry 0.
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
        // The comparisons are exact, so a value between positions, such as 0.5, shows "Peak".
        if (value == 0.0f)  return "Punchx1";
        if (value == 1.0f)  return "Punchx2";
        return "Peak";
    }

    juce::String bandFrequencyText (float value, int)
    {
        // 1500 shows "1.5K" and 420 shows "420"; frequencies below 1000 get no decimals.
        if (value >= 1000.0f)
            return decimals (value / 1000.0f, 1) + "K";

        return decimals (value, 0);
    }

    juce::String shelfFrequencyText (float value, int)
    {
        // This uses two decimals after the "K" rather than the band frequency's one, so 12500
        // shows "12.50K".
        if (value >= 1000.0f)
            return decimals (value / 1000.0f, 2) + "K";

        return decimals (value, 0);
    }

    juce::String bandGainText (float value, const std::atomic<float>& stepSwitch)
    {
        // A Step SW mirror of exactly zero gives two decimals: 3.456 shows "3.46" with the switch
        // off and "3.5" with it on.
        return decimals (value, stepSwitch.load() == 0.0f ? 2 : 1);
    }

    //==============================================================================
    namespace
    {
        struct Word
        {
            const char* text;
            float value;
        };

        // The input comes from readLeading and is already finite, so clamping to the float limits
        // keeps the cast finite: 1e300 becomes the largest float. This never returns an empty
        // optional.
        std::optional<float> toFloat (double value)
        {
            const auto largest = (double) std::numeric_limits<float>::max();
            return (float) juce::jlimit (-largest, largest, value);
        }

        // A number, then (when allowed) "K" for thousands, then nothing but one
        // of the units; white space may stand between the parts.
        std::optional<float> readQuantity (const juce::String& text, bool thousands,
                                           std::initializer_list<const char*> units)
        {
            const auto leading = NumberText::readLeading (text);

            if (! leading.has_value())
                return std::nullopt;

            // The number and the white space before it are ASCII: bytes and characters agree.
            auto value = leading->value;
            // The length counts UTF-8 bytes of the number and of the white space before it; both
            // are ASCII, so it equals the character index substring expects. Trimming both ends
            // lets trailing spaces pass.
            auto rest = text.substring (leading->length).trim();

            // "12 kHz" reads 12, sees "k", scales the value to 12000, and leaves "Hz" to match a
            // unit. When thousands is false, "5k" keeps "k" as its rest, matches no unit, and
            // gives nothing.
            if (thousands && rest.startsWithIgnoreCase ("k"))
            {
                value *= 1000.0;
                rest = rest.substring (1).trimStart();
            }

            // A bare number needs no unit, so "50" is accepted wherever "50%" is.
            if (rest.isEmpty())
                return toFloat (value);

            for (auto* unit : units)
                if (rest.equalsIgnoreCase (unit))
                    return toFloat (value);

            return std::nullopt;
        }

        std::optional<float> readWordOrNumber (const juce::String& text, std::initializer_list<Word> words)
        {
            const auto trimmed = text.trim();

            // Words match only the whole trimmed text, ignoring case, so "on" reads as 1 but "on!"
            // falls through to the number reader and gives nothing.
            for (auto& word : words)
                if (trimmed.equalsIgnoreCase (word.text))
                    return word.value;

            // The untrimmed text is passed on: readLeading skips leading white space itself, and
            // readQuantity trims what follows the number.
            return readNumber (text);
        }

        std::optional<float> readTablePosition (const juce::StringArray& labels, const juce::String& text)
        {
            const auto trimmed = text.trim();

            // An exact label wins before any numeric reading, so a label that is not a frequency,
            // such as "OFF", is still found.
            for (int i = 0; i < labels.size(); ++i)
                if (trimmed.equalsIgnoreCase (labels[i]))
                    return (float) i;

            const auto frequency = readFrequency (text);

            if (! frequency.has_value())
                return std::nullopt;

            std::optional<float> nearest;
            auto nearestDistance = std::numeric_limits<float>::infinity();

            for (int i = 0; i < labels.size(); ++i)
            {
                // Labels that do not read as frequencies are skipped for the distance search. If
                // no label reads, nearest stays empty and the text gives nothing.
                if (const auto labelled = readFrequency (labels[i]))
                {
                    const auto distance = std::abs (*labelled - *frequency);

                    // The comparison is strict, so on a tie the lower position wins: with labels
                    // "2.5K" and "3.5K", the text "3K" picks the first.
                    if (distance < nearestDistance)
                    {
                        nearest = (float) i;
                        nearestDistance = distance;
                    }
                }
            }

            return nearest;
        }
    }

    std::optional<float> readNumber (const juce::String& text)      { return readQuantity (text, false, {}); }
    std::optional<float> readDecibels (const juce::String& text)    { return readQuantity (text, false, { "dB" }); }
    std::optional<float> readFrequency (const juce::String& text)   { return readQuantity (text, true, { "Hz" }); }
    // "%D" and "%" are listed separately because matching is against the whole rest, not a prefix.
    std::optional<float> readMix (const juce::String& text)         { return readQuantity (text, false, { "%D", "%" }); }

    std::optional<float> readOnOff (const juce::String& text)
    {
        return readWordOrNumber (text, { { "ON", 1.0f }, { "OFF", 0.0f } });
    }

    std::optional<float> readShelfSwitch (const juce::String& text)
    {
        // Plain "ON" and "OFF" are accepted too, so a text written by onOffText also reads back on
        // a shelf switch.
        return readWordOrNumber (text, { { "HS ON", 1.0f }, { "HS OFF", 0.0f }, { "ON", 1.0f }, { "OFF", 0.0f } });
    }

    std::optional<float> readBandType (const juce::String& text)
    {
        return readWordOrNumber (text, { { "Punchx1", 0.0f }, { "Punchx2", 1.0f }, { "Peak", 2.0f } });
    }

    std::optional<float> readHpfPosition (const juce::String& text)
    {
        return readWordOrNumber (text, { { "Pre Hammer", 0.0f }, { "Post Hammer", 1.0f } });
    }

    std::optional<float> readHpFrequency (const juce::String& text)   { return readTablePosition (hpLabels, text); }
    std::optional<float> readLpFrequency (const juce::String& text)   { return readTablePosition (lpLabels, text); }
}
