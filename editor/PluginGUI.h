// The main panel: every knob, switch and display of the effect. Positions are
// given in the 480 x 1378 pixel space of the background artwork and scaled to
// the panel's size.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "Controls.h"
#include "IOMeter.h"
#include "PresetManagerGui.h"
#include "SliderLAF.h"
#include "../platform/HeldKeys.h"

#include <array>
#include <atomic>
#include <memory>

class PluginProcessor;

class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor& processorToUse);
    ~PluginGUI() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerID) override;

    // Sets each band's stepped-frequency slider to the step nearest its frequency
    // knob, without moving the knob.
    void syncSteppedFrequencies();

    // Shows the value boxes under the knobs while the "Default" preset asks for
    // them or Shift is held, and hides them otherwise.
    void applyLabelSetting();

    // Writes the panel's size into the instance's settings.
    void storeEditorSize();

    // The index of the band's nominal step nearest a frequency (the lower one
    // when two are equally near).
    float nearestHighBandStep (int frequency) const;
    float nearestHighMidBandStep (int frequency) const;
    float nearestLowMidBandStep (int frequency) const;
    float nearestLowBandStep (int frequency) const;

    static constexpr int stateTimer = 0;
    static constexpr int labelTimer = 1;

    // One equaliser band's controls. The stepped-frequency slider lies over the
    // frequency knob and takes its place while the band's step switch is on; its
    // value is an index into the band's nominal step table.
    struct Band
    {
        Band (const juce::String& gainId, const juce::String& freqId, const juce::String& stepFreqId,
              const juce::String& typeId, int switchLookIndex, int gainLookIndex, int freqLookIndex,
              const juce::Array<float>& nominalSteps);

        const juce::Array<float>& steps;
        LAFs::ButtonLAF switchLook;
        MToggleButton switchButton;
        LAFs::SliderLAF gainLook;
        MSlider gainKnob;
        LAFs::SliderLAF freqLook, stepFreqLook;
        MSlider freqKnob, stepFreqSlider;
        LAFs::SliderLAF typeLook;
        MSlider typeKnob;
        MToggleButton stepButton;
        std::array<MToggleButton, 3> typeButtons;

        // The value of the band's Step parameter, which the stepped slider
        // follows (the step button's attachment may show it only later).
        std::atomic<float>* stepSwitch = nullptr;
    };

    // A section that Ctrl and Alt take out of the processing: three controls
    // (one may be named more than once), each naming a stage of the processor.
    struct Section
    {
        juce::Component* a;
        juce::Component* b;
        juce::Component* c;
    };

    // The modifier keys and the pointer position that the key gestures read.
    Platform::InputSource input;

    PresetManagerGui presetBar;

private:
    PluginProcessor* processor;

public:
    // Shared by the twelve band-type buttons; draws nothing.
    LAFs::ButtonLAF bandTypeLook { 0, false, false };

    LAFs::SliderLAF mixLook { 19 };
    MSlider mixKnob;
    LAFs::ButtonLAF lowPassSwitchLook { 8, false, false };
    MToggleButton lowPassSwitch;
    LAFs::SliderLAF lowPassLook { 11 };
    MSlider lowPassKnob;

    // Shared by the four step buttons.
    LAFs::ButtonLAF stepLook { 12, false, false };

    Band hb;
    LAFs::SliderLAF voicingLook { 9 };
    MSlider voicingKnob;
    Band hmb;
    LAFs::SliderLAF outputGainLook { 13 };
    MSlider outputGainKnob;

    // Switch the meter between RMS (off) and peak (on); the two always agree.
    LAFs::ButtonLAF meterModeInLook { 24, false, false }, meterModeOutLook { 25, false, false };
    MToggleButton meterModeInButton, meterModeOutButton;
    IOMeter meter;

    Band lmb;
    LAFs::ButtonLAF highPassSwitchLook { 9, false, false };
    MToggleButton highPassSwitch;
    LAFs::SliderLAF highPassLook { 10 };
    MSlider highPassKnob;
    Band lb;
    LAFs::SliderLAF tremorLook { 12 };
    MSlider tremorKnob;

    LAFs::ButtonLAF lowShelfSwitchLook { 10, false, false };
    MToggleButton lowShelfSwitch;
    LAFs::SliderLAF lowShelfGainLook { 16 };
    MSlider lowShelfGainKnob;
    LAFs::SliderLAF lowShelfFreqLook { 15 };
    MSlider lowShelfFreqKnob;
    LAFs::SliderLAF highShelfFreqLook { 17 };
    MSlider highShelfFreqKnob;
    LAFs::ButtonLAF highShelfSwitchLook { 11, false, false };
    MToggleButton highShelfSwitch;
    LAFs::SliderLAF highShelfGainLook { 18 };
    MSlider highShelfGainKnob;

    LAFs::ButtonLAF bypassLook { 2, false, false };
    MToggleButton bypassButton;
    LAFs::ButtonLAF polarityLook { 3, false, false };
    MToggleButton polarityButton;
    LAFs::ButtonLAF oversamplingLook { 4, false, false };
    MToggleButton oversamplingButton;
    LAFs::ButtonLAF hammerSwitchLook { 15, false, false };
    MToggleButton hammerSwitch;
    LAFs::ButtonLAF dualMonoLook { 5, false, false };
    MToggleButton dualMonoButton;
    LAFs::ButtonLAF abSwitchLook { 16, false, false };
    MToggleButton abSwitchButton;

    // The copy and store-size buttons fall back to off shortly after each click.
    LAFs::ButtonLAF copyStateLook { LAFs::ButtonLAF::copyLookIndex, false, true };
    MToggleButton copyStateButton;
    LAFs::ButtonLAF storeSizeLook { 23, false, true };
    MToggleButton storeSizeButton;

    // One control's bond to its parameter.
    struct Attachment
    {
        juce::String parameterId;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> button;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> slider;
    };

    // The 39 attachments in the order they are created; released in reverse.
    juce::OwnedArray<Attachment> attachments;

    // The four bands from the lowest up, and the eleven sections in timer order.
    std::array<Band*, 4> bandsFromLow() noexcept     { return { &lb, &lmb, &hmb, &hb }; }
    std::array<Section, 11> sections() noexcept;

private:
    void attachControls();
    void configureControls();
    void configureBand (Band&, std::initializer_list<MSlider*> knobsBeforeTypeButtons = {});
    void setupSlider (MSlider&, LAFs::SliderLAF&);
    void setupButton (MToggleButton&, LAFs::ButtonLAF&);

    void setScaledBounds (int x, int y, int w, int h, juce::Component&);
    template <typename Control, typename Look>
    void setScaledControlBounds (int x, int y, int w, int h, Control&, Look&);
    void placeBand (Band&, const int (*bounds)[4]);

    float nearestStep (const Band&, int frequency) const;
    void syncSteppedFrequency (Band&);
    static bool isStepOn (const Band&);
    void stepSwitchedByUser (Band&);
    void moveFrequencyToStep (Band&);
    void selectMeterMode (juce::Button& clicked);
    void switchComparisonSlot();
    bool handleBandButton (juce::Button*);

    void updateFilterLight (MSlider& knob, LAFs::SliderLAF& look, juce::Button& sectionSwitch, bool offAtMaximum);
    void updateGainDimming (MSlider& knob, LAFs::SliderLAF& look, juce::Button& sectionSwitch, float brightenBelow);
    void updateSteppedFrequency (Band&);
    void updateOversamplingButton();

    bool stagesEnabled (const Section&, bool all) const;
    void setSectionEnabled (const Section&, bool enabled);
    // Switch a section's stages off (pointer over one of its controls, in panel
    // coordinates) or on again, greying or restoring its controls.
    void disableHoveredStages (const Section&, juce::Point<float> pointer);
    void enableHoveredStages (const Section&);
    void showSectionEnabled (const Section&, bool enabled);
    void forwardMouseToFrequencyLook (juce::Component& look, int kind);
    void forwardMouse (const juce::MouseEvent&, int kind);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
