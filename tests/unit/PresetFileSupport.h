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

    // Whether the text holds a character that XML 1.0 does not allow.
    inline bool holdsCharacterXmlRefuses (const juce::String& text)
    {
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = (juce::uint32) t.getAndAdvance();

            if ((c < 0x20 && c != 0x9 && c != 0xa && c != 0xd) || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff || c > 0x10ffff)
                return true;
        }

        return false;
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
