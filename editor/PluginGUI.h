// The main panel: every knob, switch and display of the effect.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PresetManagerGui.h"

class PluginProcessor;

class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor& processorToUse);
    ~PluginGUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int) override {}

    // Sets each band's stepped-frequency slider to the step nearest its frequency knob.
    void syncSteppedFrequencies();

    // Shows or hides the value boxes under the knobs, as the "Default" preset says.
    void applyLabelSetting();

    // Writes the panel's size into the instance's settings.
    void storeEditorSize();

    PresetManagerGui presetBar;

private:
    PluginProcessor* processor;

public:
    // Switch the meter between RMS (off) and peak (on); the two always agree.
    juce::ToggleButton meterModeInButton, meterModeOutButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
