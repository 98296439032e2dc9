// Numbers read from text that comes from outside: state blobs, preset files,
// values typed by the user or sent by a host. The reading is the same in
// every process locale, never reads past the text, and cannot overflow
// whatever the digits or exponent say.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace NumberText
{
    // A number at the start of a text: its value and how many characters it took.
    struct Leading
    {
        double value = 0.0;
        int length = 0;
    };

    // The number that begins the text after any white space ("12K" gives 12,
    // "+3.5 dB" gives 3.5), or nothing when the text does not begin with a
    // finite decimal number. The length counts the skipped white space too.
    std::optional<Leading> readLeading (const juce::String& text);

    // The whole text, white space around it allowed, as a finite decimal
    // number; nothing otherwise ("1e999", "nan", "3x" and "" give nothing).
    std::optional<double> readFinite (const juce::String& text);
}
