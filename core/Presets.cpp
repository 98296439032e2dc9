// The processor's side of the preset files.
#include "NumberText.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"

void PluginProcessor::loadStartupPreset()
{
    presetFiles = PresetFiles::findPresetFiles (presetFolder, presetFiles);
    presetFiles = PresetFiles::ensureDefaultPreset (*this, presetFiles);
    presetFiles = PresetFiles::moveDefaultFirst (presetFiles);
    presetFiles = PresetFiles::sortByName (presetFiles);
    presetFiles = PresetFiles::renumberPresets (presetFiles);
    presetFiles = PresetFiles::syncPresetNames (presetFiles);

    const auto index = (int) getTreeValue (presetIndexKey, extraTag);
    juce::MemoryBlock data;

    if (juce::isPositiveAndBelow (index, presetFiles.size())
         && PresetFiles::readPresetData (juce::File (presetFiles[index]), data)
         && data.getSize() > 0)
    {
        setStateInformation (data.getData(), (int) data.getSize());
        getStateInformation (stateSlotB);
        getStateInformation (stateSlotA);
        activeStateSlot = 0;
    }
}

juce::var PluginProcessor::getDefaultPresetValue (const juce::String& id, const juce::String& type)
{
    // Only reads: the panel asks twice a second, so nothing here deletes files,
    // and the file is read again only once it has changed.
    const auto list = PresetFiles::moveDefaultFirst (PresetFiles::findPresetFiles (presetFolder, {}, false));

    if (list.isEmpty())
        return PresetFiles::noPresetValue;

    const auto xml = defaultPreset.read (juce::File (list[0]));
    return xml != nullptr ? PresetFiles::presetValue (*xml, id, type) : juce::var (PresetFiles::noPresetValue);
}

void PluginProcessor::setValueInAllPresets (const juce::var& value, const juce::String& id, const juce::String& type)
{
    const auto text = value.toString();

    PresetFiles::rewriteEach (PresetFiles::findPresetFiles (presetFolder, {}),
                              [&text, &id, &type] (juce::XmlElement& root, int, const juce::File&)
    {
        PresetFiles::setPresetValue (root, text, id, type);
    });

    // The "Default" preset has just been rewritten: the settings menu's next
    // dispatch of the high-pass position must find the new one.
    refreshDefaultHighPassPosition();
}

void PluginProcessor::refreshDefaultHighPassPosition()
{
    // Noted before the read, so that a write during the read is read again later.
    defaultPresetWritesSeen.store (PresetFiles::defaultPresetWrites());

    const auto value = getDefaultPresetValue (kv_q735_hpfpos_btn, paramTag);
    defaultHighPassPosition.store ((float) NumberText::readFinite (value.toString()).value_or (0.0));
}

void PluginProcessor::refreshDefaultHighPassPositionIfRewritten()
{
    if (defaultPresetWritesSeen.load() != PresetFiles::defaultPresetWrites())
        refreshDefaultHighPassPosition();
}
