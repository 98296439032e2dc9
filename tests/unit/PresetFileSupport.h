// Reading preset files back in tests.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unistd.h>

#include "core/PresetFiles.h"

namespace TestSupport
{
    // The value of a preset file's first entry with that tag and id, or "(none)".
    inline juce::String presetEntry (const juce::File& file, const juce::String& tag, const juce::String& id)
    {
        if (auto root = PresetFiles::readPreset (file))
            for (auto* child : root->getChildWithTagNameIterator (tag))
                if (child->getStringAttribute ("id") == id)
                    return child->getStringAttribute ("value");

        return "(none)";
    }

    // A state blob of any text, laid out as our writer lays one out: the
    // magic, the text's length, the text and a zero byte.
    inline juce::MemoryBlock blobOfText (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Lengthens the file to `size` bytes with a hole of zeros that takes no disk space.
    inline bool extendTo (const juce::File& file, juce::int64 size)
    {
        return truncate (file.getFullPathName().toRawUTF8(), (off_t) size) == 0;
    }

    inline juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}
