// The preset bar at the top of the main panel: picks, steps through and saves presets.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "ComboBoxLAF.h"
#include "FileDialogLAF.h"

class PluginProcessor;

class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor& processorToUse);
    ~PresetManagerGui() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

    // Loads the selected preset (only stores its index until the list has been shown).
    void comboBoxChanged (juce::ComboBox*) override;

    // Timer 0 repaints the red dot's corner and catches up with a state loaded
    // elsewhere; timer 3 starts the processor's preset-modified timer once, a
    // second after construction.
    void timerCallback (int timerID) override;

    // Rebuilds the list from the preset folder and shows the stored preset
    // selected; it loads and stores nothing.
    void refreshPresetList();

    // Clears the mark of unsaved changes, in the settings and in the processor.
    void storeRedDotState();

    // Where the save dialog ends: writes the current state under the chosen
    // file's name (an empty file means the dialog was cancelled).
    void onSaveAsChosen (const juce::File& chosen);

    // The open alert ("Error whilst saving", or the question before a save
    // replaces a preset), if any.
    juce::Component* getSaveAlert() const noexcept   { return saveAlert.getComponent(); }

    // The open "File does not exist!" warning, if any.
    juce::Component* getMissingFileWarning() const noexcept   { return missingFileWarning.getComponent(); }

    juce::ComboBox presetBox;

private:
    LAFs::ButtonLAF saveLook { 19, false, true };
    LAFs::ButtonLAF saveAsLook { 20, true, true };
    LAFs::ButtonLAF previousLook { 21, true, true };
    LAFs::ButtonLAF nextLook { 22, true, true };

    PluginProcessor* processor;

public:
    juce::ToggleButton saveButton, saveAsButton, previousButton, nextButton;
    ComboBoxLAF comboLook;

    juce::File presetFolder;

    // Full paths of the listed preset files; entry i belongs to the item with id i + 1.
    juce::StringArray presetPaths;

    // The save dialog's look; it outlives the dialog.
    FileDialogLAF dialogLook;
    std::unique_ptr<juce::FileChooser> chooser;

    // The reference size of the bar's inner layout.
    float layoutWidth = 200.0f, layoutHeight = 19.0f;

    // The bar's size in the panel's artwork coordinates.
    float designWidth = 400.0f, designHeight = 38.0f;

    // Set after a preset was loaded or the selected one overwritten; the
    // window's next repaint brings the panel up to date and clears it.
    int refreshRequested = 0;

    static constexpr int redDotTimer = 0;
    static constexpr int processorTimerStart = 3;

private:
    void setupButton (juce::ToggleButton& button, LAFs::ButtonLAF& look);
    void setScaledButtonBounds (float x, float width, juce::Button& button, LAFs::ButtonLAF& look);
    void addPresetItems (const juce::StringArray& paths);
    void attachReselection();
    void loadPreset (int index);
    void presetFileMissing (bool tellUser);
    bool catchUpWithLoadedState();
    void relistPresets();
    void showLoadedPresetName();
    void saveSelectedPreset();
    void stepSelection (int step);
    bool writePresetFile (const juce::File& file, const juce::String& name);
    void showSaveError();
    void openAlert (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, std::function<void()> onConfirm);
    void saveAs (const juce::File& file, const juce::String& name);
    juce::String readPresetName();
    void writePresetName (const juce::String& name);
    void savePresetAs();

    juce::Component::SafePointer<juce::Component> saveAlert;
    juce::Component::SafePointer<juce::Component> missingFileWarning;

    // The processor's count of loaded states when the bar last knew whose
    // settings the state holds.
    juce::uint32 statesSeen = 0;

    // Set while the box is moved to the loaded preset's name: such a change loads nothing.
    bool showingLoadedPreset = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
