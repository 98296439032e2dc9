// The characters that XML 1.0 allows in a text, and texts cleaned to them:
// names and other settings held as text keep to them wherever they enter, so
// that what is written of them is read again as it stands.
#pragma once

#include <juce_core/juce_core.h>

namespace XmlCharacters
{
    // U+FFFD in UTF-8: what takes the place of a character XML does not allow.
    constexpr char replacement[] = "\xef\xbf\xbd";

    // Whether XML 1.0 allows the character in a text.
    bool isAllowed (juce::uint32 character) noexcept;

    // Whether the text holds only characters that XML 1.0 allows.
    bool holdsOnlyAllowed (const juce::String& text) noexcept;

    // The text as UTF-8 that holds only characters XML 1.0 allows: each byte
    // sequence that is not UTF-8, and each character that XML does not allow,
    // becomes U+FFFD. A text that needs nothing replaced comes back as it is.
    juce::String withAllowedCharacters (const juce::String& text);
    juce::String withAllowedCharacters (const char* bytes, size_t length);
}
