#include "PresetManagerGui.h"
#include "../core/PluginProcessor.h"

PresetManagerGui::PresetManagerGui (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (&processorToUse)
{
}

PresetManagerGui::~PresetManagerGui() = default;

void PresetManagerGui::storeRedDotState()
{
    processor->setTreeValue (0, redDotStateKey, extraTag);
    processor->presetModified.store (0);
}
