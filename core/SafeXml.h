// XML text from outside (state blobs, preset files) reaches the framework's
// XML reader only once it is known to be text that reader handles safely: the
// reader trusts its input to be well-formed, recurses once per level of
// nesting, and runs past the end of a text that stops inside a character or
// inside a character reference.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace SafeXml
{
    // Our own files nest two levels deep; far deeper text is not ours.
    constexpr int maximumDepth = 32;

    // The element that the framework's reader makes of the text, or nothing
    // unless the text is: well-formed UTF-8; before the element only white
    // space, comments and processing instructions; elements with quoted
    // attributes, none given twice in one element, nested at most
    // maximumDepth deep, holding only other
    // elements, white space and comments (no text, no CDATA section, no
    // document type); every reference in an attribute value one of the five
    // named ones or a complete reference to a Unicode character. What follows
    // the element is not looked at, as the reader does not look at it either.
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length);
}
