// XML text from outside (state blobs, preset files) is read by expat alone,
// which builds the elements as it goes, in one pass over the text and within
// bounds far above our own: the framework's reader trusts its input to be
// well-formed, recurses once per level of nesting, runs past the end of a text
// that stops inside a character or a reference, and copies the whole value
// read so far at each reference in it. What we write goes out in a form that
// this reader takes back.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <set>

namespace SafeXml
{
    // Our own states nest two levels deep, hold about sixty elements of two
    // attributes each and take about 5 KB: anything far beyond is not ours.
    constexpr int maximumDepth = 32;
    constexpr int maximumAttributesPerElement = 64;
    constexpr int maximumElements = 10000;
    constexpr size_t maximumTextBytes = 1024 * 1024;

    // The element tree of the text, or nothing unless the text is well-formed
    // UTF-8 XML (expat's reading) holding: no byte order mark, document type
    // or entity declaration; elements with ASCII names, within the bounds
    // above, and between them only white space, comments and processing
    // instructions (no other text, no CDATA section). A reference to a
    // character that XML 1.0 does not allow (U+0001 to U+0008, U+000B, U+000C,
    // U+000E to U+001F, a surrogate, U+FFFE, U+FFFF), which the framework's
    // writer wrote for such characters, reads as U+FFFD. Text after the root
    // element is not looked at.
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length);

    // Whether XML 1.0 allows the character in a text.
    bool isAllowedCharacter (juce::uint32 character) noexcept;

    // The text as UTF-8 that holds only characters XML 1.0 allows: each byte
    // sequence that is not UTF-8, and each character that XML does not allow,
    // becomes U+FFFD. A text that needs nothing replaced comes back as it is.
    juce::String withAllowedCharacters (const juce::String& text);
    juce::String withAllowedCharacters (const char* bytes, size_t length);

    // Whether the text that the framework's writer makes of the element (its
    // single-line form with the XML declaration, as in a state blob) is one
    // that parse() takes, with every value as the element holds it.
    bool isReadableWhenWritten (const juce::XmlElement& root);

    // Makes the element one for which isReadableWhenWritten() holds. Values
    // get U+FFFD for what withAllowedCharacters() replaces. When the written
    // text would still lie beyond a bound, the root drops its own attributes;
    // each of its children in `kept` keeps only its first, "id" and "value"
    // attributes and no children (and only should those alone not fit are
    // their longest values shortened); of the other children, in order, each
    // stays only while it still fits within every bound.
    void makeReadableWhenWritten (juce::XmlElement& root, const std::set<const juce::XmlElement*>& kept);
}
