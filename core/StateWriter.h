// Writing states and preset files. What the plug-in writes its own reader
// reads again, with every value that any reader of ours takes from it.
#pragma once

#include <juce_core/juce_core.h>

namespace StateWriter
{
    // The state blob of the element. It is the framework's writing of the
    // element when the reader that restores states and reads preset files
    // (PresetFiles::parseBinaryXml) reads that back as the same tree; failing
    // that, the same with U+FFFD for each character of a value that XML does
    // not allow, when that reads back. Otherwise the element is written
    // reduced, so that it reads back: the root without its own attributes,
    // and its children in their order, the first of them whole for as long
    // as the text still reads back (the first that does not ends them), and
    // of each later one only what a reader of ours takes from it, in its
    // place: the attributes they read, in their places (an entry's first two,
    // its "id" and its "value"), or its tag alone where they only look for an
    // entry of its type, and nothing of a child they do not read. Should even
    // that not read back, the longest values are shortened, as little as
    // lets it read back.
    juce::MemoryBlock blobOf (const juce::XmlElement& root);
}
