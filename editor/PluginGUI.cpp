#include "PluginGUI.h"
#include "../core/PluginProcessor.h"

PluginGUI::PluginGUI (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      presetBar (processorToUse),
      processor (&processorToUse)
{
    addAndMakeVisible (presetBar);

    const auto peak = (int) processor->getTreeValue (ioMeterModeKey, extraTag) != 0;

    for (auto* button : { &meterModeInButton, &meterModeOutButton })
    {
        button->setToggleState (peak, juce::dontSendNotification);
        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

PluginGUI::~PluginGUI() = default;

void PluginGUI::resized()
{
    const auto sx = [this] (int v) { return (int) (((float) v * 0.5f) * (float) getWidth() / 240.0f); };
    const auto sy = [this] (int v) { return (int) (((float) v * 0.5f) * (float) getHeight() / 689.0f); };

    presetBar.setBounds (sx (0), sy (5), sx ((int) (presetBar.designWidth * 2.0f)), sy ((int) (presetBar.designHeight * 2.0f)));
    meterModeInButton.setBounds (sx (50), sy (731), sx (69), sy (53));
    meterModeOutButton.setBounds (sx (50), sy (667), sx (69), sy (53));
}

void PluginGUI::buttonClicked (juce::Button* button)
{
    if (button == &meterModeInButton || button == &meterModeOutButton)
    {
        auto& other = button == &meterModeInButton ? meterModeOutButton : meterModeInButton;
        const auto on = button->getToggleState();

        if (other.getToggleState() != on)
            other.setToggleState (on, juce::dontSendNotification);

        processor->setTreeValue (on, ioMeterModeKey, extraTag);
    }
}

void PluginGUI::syncSteppedFrequencies()
{
}

void PluginGUI::applyLabelSetting()
{
}

void PluginGUI::storeEditorSize()
{
    processor->setTreeValue (getWidth(), widthKey, extraTag);
    processor->setTreeValue (getHeight(), heightKey, extraTag);
}
