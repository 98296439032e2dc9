// XML text from outside (state blobs, preset files) reaches the framework's
// XML reader only once expat has read it as well-formed XML of the kind we
// write, within bounds far above our own: the framework's reader trusts its
// input to be well-formed, recurses once per level of nesting, and runs past
// the end of a text that stops inside a character or a reference.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace SafeXml
{
    // Our own states nest two levels deep, hold about sixty elements of two
    // attributes each and take about 5 KB: anything far beyond is not ours.
    constexpr int maximumDepth = 32;
    constexpr int maximumAttributesPerElement = 64;
    constexpr int maximumElements = 10000;
    constexpr size_t maximumTextBytes = 1024 * 1024;

    // The element that the framework's reader makes of the text, or nothing
    // unless the text is well-formed UTF-8 XML (expat's reading) holding: no
    // document type or entity declaration; elements with ASCII names, within
    // the bounds above, and between them only white space, comments and
    // processing instructions (no other text, no CDATA section). Text after
    // the root element is not looked at, as the framework's reader does not
    // look at it either.
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length);
}
