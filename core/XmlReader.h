// XML text from outside (state blobs, preset files) is read by expat alone,
// which builds the elements as it goes, in one pass over the text and within
// bounds far above our own: the framework's reader trusts its input to be
// well-formed, recurses once per level of nesting, runs past the end of a text
// that stops inside a character or a reference, and copies the whole value
// read so far at each reference in it. This reader is also the one judge of
// what the plug-in writes: a state goes out as written only once it reads back
// here as the same tree.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace XmlReader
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
}
