// The settings that every instance shares through the "Default" preset: the
// label mode, the high-pass position and the size new windows open at.
#pragma once

#include <juce_core/juce_core.h>

namespace SharedSettings
{
    // Makes the state's shared entries exactly those of the "Default"
    // preset's root `held`, each found as the preset's readers find it.
    void takeThoseOf (const juce::XmlElement& held, juce::XmlElement& state);

    // Readies a state blob that is about to replace a preset file. When the
    // file is the "Default" preset, the blob's shared entries become exactly
    // those the file holds now, so that a choice another instance wrote there
    // meanwhile survives. Any other file, or a "Default" that cannot be read
    // as a state, leaves the blob as it is.
    void keepThoseOfDefaultPreset (const juce::File& target, juce::MemoryBlock& blob);
}
