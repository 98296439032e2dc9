// Preset files: one state blob per file, in a folder shared by all instances.
#pragma once

#include <juce_core/juce_core.h>

namespace PresetFiles
{
    // Full path of the preset folder, or an empty text when the platform has
    // no documents folder (preset storage is then off).
    juce::String getPresetFolder();
}
