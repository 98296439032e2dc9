// The processor's side of the preset files.
#include "PluginProcessor.h"
#include "PresetFiles.h"

void PluginProcessor::loadStartupPreset()
{
    refreshDefaultHighPassPosition();
}

juce::var PluginProcessor::getDefaultPresetValue (const juce::String&, const juce::String&)
{
    return juce::var ("InvalidTree");
}

void PluginProcessor::setValueInAllPresets (const juce::var&, const juce::String&, const juce::String&)
{
}

void PluginProcessor::refreshDefaultHighPassPosition()
{
    defaultHighPassPosition.store ((float) getDefaultPresetValue (kv_q735_hpfpos_btn, paramTag).toString().getDoubleValue());
}
