// Reading preset files back in tests.
#pragma once

#include <juce_core/juce_core.h>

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

    inline juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}
