// The plug-in's window: the main panel, the settings button and its menu,
// the background picture and the about box.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "PluginGUI.h"
#include "VersionWindowGui.h"

#include <functional>

class PluginProcessor;

class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    explicit PluginEditor (PluginProcessor& processorToUse);
    ~PluginEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int timerID) override;

    // Settings menu item ids.
    enum MenuItem
    {
        aboutItem = 1,
        englishGuideItem = 4,
        germanGuideItem = 6,
        japaneseGuideItem = 8,
        defaultSizeItem = 12,
        labelsItem = 13,
        postHammerItem = 14,
        preHammerItem = 15
    };

    // Rebuilds the settings menu from the "Default" preset and returns it.
    const juce::PopupMenu& rebuildSettingsMenu();

    // Carries out a settings menu choice (0: the menu was dismissed).
    void handleSettingsMenuResult (int result);

    void openAboutBox();

    // Starts a program with the given command line (the program first, then
    // its arguments, each passed on as it stands). Replaceable for tests.
    std::function<void (const juce::StringArray&)> launchCommand;

    // The open "File does not exist!" dialog, if any.
    juce::Component* getWarningDialog() const noexcept     { return warningDialog.getComponent(); }

    bool isAboutBoxRequested() const noexcept               { return aboutShown != 0; }

private:
    void initialiseUserGuidePaths();
    void initialiseBackgroundAndSize();
    void setupSettingsButton();
    // Where the panel sits: the largest area of its 240 : 689 shape that fits
    // the window, centred.
    juce::Rectangle<int> getPanelArea() const;
    void setAboutVisible (bool shouldBeVisible);
    void openUserGuide (const juce::String& path);
    void saveSizeAsDefault (float width, float height);

    // The menu icon; it falls back to off shortly after each click.
    LAFs::ButtonLAF settingsButtonLook { 18, false, true };

public:
    juce::ToggleButton settingsButton;

private:
    juce::PopupMenu settingsMenu;

public:
    PluginGUI panel;

private:
    juce::Image background;
    juce::Image aboutBackdrop;
    juce::Colour aboutVeilColour { 0xff232323 };

public:
    VersionWindowGui aboutBox;

private:
    int aboutShown = 0;
    int aboutShownApplied = 0;

public:
    // Full paths of the English, German and Japanese user guides (empty
    // when there is no documents folder).
    juce::String userGuideEn, userGuideDe, userGuideJa;

private:
    PluginProcessor* processor;

    juce::Component::SafePointer<juce::Component> warningDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
