// The preset bar at the top of the main panel: picks, steps through and saves presets.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor& processorToUse);
    ~PresetManagerGui() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void timerCallback (int) override {}

    // Clears the mark of unsaved changes, in the settings and in the processor.
    void storeRedDotState();

    // The bar's size in the panel's artwork coordinates.
    float designWidth = 400.0f, designHeight = 38.0f;

    // Set after a preset was loaded or the selected one overwritten; the
    // window's next repaint brings the panel up to date and clears it.
    int refreshRequested = 0;

private:
    PluginProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
