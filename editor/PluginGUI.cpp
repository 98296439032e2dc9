/*
 * Builds the plug-in's main panel. The constructor binds each control to the processor's parameter
 * tree through attachments, then sets sizes, looks, hit areas and z-order, then lays everything
 * out from artwork-pixel rectangles scaled to the current size. Each of the four EQ bands pairs a
 * frequency knob with a stepped slider on top of it; the stepped slider follows the frequency and
 * moves it only while the band's Step parameter is on. Two timers poll shared state: one every 100
 * ms shows filter and stage changes made elsewhere and handles the Ctrl+Alt hover bypass, and one
 * every 500 ms shows or hides value labels. The A/B buttons swap whole processor states between
 * two stored slots.
 */
#include "PluginGUI.h"
#include "DesignSize.h"
#include "../core/PluginProcessor.h"

namespace
{
    // Mouse event kinds handed on to a frequency knob's look.
    enum MouseKind { mouseMoved, mouseExited, mouseEntered, mousePressed };

    // Where a band's controls sit, in artwork pixels: switch, gain knob, frequency
    // knob (and the stepped slider over it), type knob, step button, the three
    // band-type buttons.
    struct BandBounds
    {
        // Eight rows of x, y, width, height in artwork pixels, read by placeBand: 0 switch, 1 gain
        // knob, 2 frequency knob and stepped slider, 3 type knob, 4 step button, 5 to 7 the
        // band-type buttons.
        int rects[8][4];
    };

    // Rows 5 to 7 tile the type knob's strip: 278+45 = 323 and 323+38 = 361. So the three type
    // buttons lie over the type knob, and because they are added after it they sit above it.
    constexpr BandBounds hbBounds  { { { 174, 130, 120, 54 }, { 284, 165, 119, 194 }, { 175, 187, 129, 160 }, { 278, 133, 120, 42 },
                                       { 376, 235, 45, 45 }, { 278, 133, 45, 42 }, { 323, 133, 38, 42 }, { 360, 133, 38, 42 } } };
    // Same row layout as the HB table, with rows 0 to 7 in the order placeBand expects.
    constexpr BandBounds hmbBounds { { { 168, 341, 120, 54 }, { 292, 381, 121, 203 }, { 168, 398, 143, 176 }, { 282, 346, 120, 42 },
                                       { 384, 452, 45, 45 }, { 282, 346, 45, 42 }, { 327, 346, 38, 42 }, { 364, 346, 38, 42 } } };
    constexpr BandBounds lmbBounds { { { 165, 564, 120, 54 }, { 303, 605, 119, 214 }, { 162, 623, 155, 192 }, { 288, 569, 120, 42 },
                                       { 396, 683, 45, 45 }, { 288, 569, 45, 42 }, { 333, 569, 38, 42 }, { 370, 569, 38, 42 } } };
    constexpr BandBounds lbBounds  { { { 178, 803, 120, 54 }, { 312, 843, 124, 236 }, { 151, 861, 177, 219 }, { 293, 808, 120, 42 },
                                       { 410, 931, 45, 45 }, { 293, 808, 45, 42 }, { 338, 808, 38, 42 }, { 374, 808, 38, 42 } } };

    // Hit geometry and drag distance of a knob, by its look index.
    struct KnobGeometry
    {
        // Takes MSlider's hit-mode values. setupSlider copies the geometry to the slider only when
        // this is not MSlider::wholeBounds.
        int hitMode;
        float centreX, centreY, radius;
        // Fractions of the control's own width and height.
        juce::Rectangle<float> valueBox;   // empty: the control's default
        int outlineKind;
        // Example: 2.0 on a knob 80 pixels high gives a 160-pixel drag for a full sweep.
        float dragHeights;                 // drag distance for a full sweep, in knob heights
    };

    // Maps a look index to hit geometry, with indices sharing a look grouped into one case.
    // Example: index 9 gives a circular hit area centred at (1.0, 0.816), radius 0.8, with its
    // value box and a three-heights drag. Any index not listed falls to the default, which
    // setupSlider treats as leaving the slider's hit testing and drag as they are.
    KnobGeometry knobGeometry (int lookIndex)
    {
        // An empty box makes setupSlider keep the control's own value box area.
        const juce::Rectangle<float> unchanged;

        switch (lookIndex)
        {
            case 1: case 2: case 3: case 4:
                return { MSlider::circleHit, 1.0f, 0.816f, 1.0f, unchanged, 0, 2.0f };
            case 15: case 17:
                return { MSlider::circleHit, 1.0f, 0.8f, 1.0f, { 0.1f, 0.75f, 0.8f, 0.25f }, 0, 2.0f };
            case 9: case 13:
                return { MSlider::circleHit, 1.0f, 0.816f, 0.8f, { 0.05f, 0.72f, 0.9f, 0.3f }, 0, 3.0f };
            case 19:
                return { MSlider::circleHit, 1.0f, 0.5f, 0.6f, { 0.0f, 0.5f, 1.0f, 0.5f }, 0, 3.0f };
            case 5: case 6: case 7: case 8: case 18:
                return { MSlider::outlineHit, 1.0f, 1.0f, 1.0f, unchanged, 1, 1.0f };
            case 10: case 11: case 16:
                return { MSlider::outlineHit, 1.0f, 1.0f, 1.0f, unchanged, 0, 1.0f };
            case 12:
                return { MSlider::outlineHit, 1.0f, 1.0f, 1.0f, { 0.25f, 0.6f, 0.5f, 0.3f }, 2, 1.0f };
            default:
                return { MSlider::wholeBounds, 1.0f, 1.0f, 1.0f, unchanged, 0, 1.0f };
        }
    }

    // Reads the button's on-screen toggle state, which a click changes before the attachment
    // passes it on to the parameter.
    bool isDown (juce::Button& button)   { return button.getToggleState(); }
}

//==============================================================================
PluginGUI::Band::Band (const juce::String& gainId, const juce::String& freqId, const juce::String& stepFreqId,
                       const juce::String& typeId, int switchLookIndex, int gainLookIndex, int freqLookIndex,
                       const juce::Array<float>& nominalSteps)
    : steps (nominalSteps),
      switchLook (switchLookIndex, false, false),
      gainLook (gainLookIndex),
      gainKnob (gainId),
      freqLook (freqLookIndex),
      stepFreqLook (0),
      freqKnob (freqId),
      stepFreqSlider (stepFreqId),
      typeLook (14),
      typeKnob (typeId)
{
}

//==============================================================================
PluginGUI::PluginGUI (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      presetBar (processorToUse),
      processor (&processorToUse),
      mixKnob (kv_q735_mix_sldr),
      lowPassKnob (kv_q735_lpf_btn),
      hb  (kv_q735_eq4gain_sldr, kv_q735_eq4freq_sldr, kv_q735_eq4stpfreq_sldr, kv_q735_hbtype_sldr,  13, 8, 4, hbNominalSteps),
      voicingKnob (kv_q735_voicing_sldr),
      hmb (kv_q735_eq3gain_sldr, kv_q735_eq3freq_sldr, kv_q735_eq3stpfreq_sldr, kv_q735_mhbtype_sldr, 13, 7, 3, hmbNominalSteps),
      outputGainKnob (kv_q735_outgain_btn),
      meter ([p = &processorToUse] { return p->getRmsMeterLevel (0); },
             [p = &processorToUse] { return p->getPeakMeterLevel (0); },
             [p = &processorToUse] { return p->getRmsMeterLevel (1); },
             [p = &processorToUse] { return p->getPeakMeterLevel (1); }),
      lmb (kv_q735_eq2gain_sldr, kv_q735_eq2freq_sldr, kv_q735_eq2stpfreq_sldr, kv_q735_lmbtype_sldr, 14, 6, 2, lmbNominalSteps),
      highPassKnob (kv_q735_hpf_sldr),
      lb  (kv_q735_eq1gain_sldr, kv_q735_eq1freq_sldr, kv_q735_eq1stpfreq_sldr, kv_q735_lbtype_sldr,  14, 5, 1, lbNominalSteps),
      tremorKnob (kv_q735_trgain_btn),
      lowShelfGainKnob (kv_q735_lsfgain_sldr),
      lowShelfFreqKnob (kv_q735_lsfreq_sldr),
      highShelfFreqKnob (kv_q735_hsfreq_sldr),
      highShelfGainKnob (kv_q735_lsgain_sldr)
{
    // The three buttons a host may ask about carry their parameter's identifier.
    bypassButton.setName (kv_q735_bypass_btn);
    // Named like the bypass button, with its parameter identifier.
    polarityButton.setName (kv_q735_pol_btn);
    oversamplingButton.setName (kv_q735_os_btn);

    // Must run before configureControls: it fills the bands' stepSwitch pointers that isStepOn
    // reads, and sets the frequency knobs to their parameter values, which syncSteppedFrequency
    // then maps to steps.
    attachControls();

    // Lays every control out at the design size before the setup reads heights.
    setSize (DesignSize::width, DesignSize::height);
    // Listens to every child's mouse events too, so forwardMouse sees hovers and presses on the
    // stepped sliders.
    addMouseListener (this, true);

    // Every 100 ms: filter lights, gain dimming, stepped sliders, oversampling button and the
    // Ctrl+Alt bypass.
    startTimer (stateTimer, 100);
    // Every 500 ms the value labels follow the default preset's setting or a held Shift key.
    startTimer (labelTimer, 500);

    // Added before the controls, so every control configureControls adds afterwards lies above the
    // preset bar.
    addAndMakeVisible (presetBar);
    configureControls();

    // Sets each band's gain interval from its step button. The call is not a user press, so
    // stepSwitchedByUser is skipped and no frequency moves.
    for (auto* band : bandsFromLow())
        buttonClicked (&band->stepButton);

    // Shows or hides the value labels at once rather than waiting for the first label tick.
    applyLabelSetting();
}

PluginGUI::~PluginGUI()
{
    // Timers stop first, so no tick can disable a section while the loop below enables them again.
    stopTimer (stateTimer);
    stopTimer (labelTimer);

    // A section taken out with Ctrl and Alt would otherwise stay out of the
    // processing, with nothing on screen to show it, until a window opens again.
    for (const auto& section : sections())
        if (! stagesEnabled (section, true))
            setSectionEnabled (section, true);
}

//==============================================================================
void PluginGUI::attachControls()
{
    using Tree = juce::AudioProcessorValueTreeState;
    // Each attachment keeps the control and its parameter in step both ways.
    auto& tree = processor->parameterTree;

    // Each attachment is kept in attachments together with its id, so it lives with the panel.
    const auto attachButton = [&] (const juce::String& id, juce::Button& button)
    {
        // Only the button member is filled; the slider member stays empty.
        auto* a = attachments.add (new Attachment { id, {}, {} });
        a->button = std::make_unique<Tree::ButtonAttachment> (tree, id, button);
    };

    const auto attachSlider = [&] (const juce::String& id, juce::Slider& slider)
    {
        auto* a = attachments.add (new Attachment { id, {}, {} });
        a->slider = std::make_unique<Tree::SliderAttachment> (tree, id, slider);
    };

    attachButton (kv_q735_bypass_btn, bypassButton);
    attachButton (kv_q735_pol_btn, polarityButton);
    attachButton (kv_q735_os_btn, oversamplingButton);
    attachButton (kv_q735_eq1act_btn, lb.switchButton);
    attachButton (kv_q735_eq2act_btn, lmb.switchButton);
    attachButton (kv_q735_eq3act_btn, hmb.switchButton);
    attachButton (kv_q735_eq4act_btn, hb.switchButton);
    attachButton (kv_q735_lbstp_btn, lb.stepButton);
    attachButton (kv_q735_lmbstp_btn, lmb.stepButton);
    attachButton (kv_q735_mhbstp_btn, hmb.stepButton);
    attachButton (kv_q735_hbstp_btn, hb.stepButton);

    // Raw parameter values the timer and sliderValueChanged can read without the button. A null
    // pointer, for an id the tree lacks, reads as Step off in isStepOn.
    lb.stepSwitch = tree.getRawParameterValue (kv_q735_lbstp_btn);
    lmb.stepSwitch = tree.getRawParameterValue (kv_q735_lmbstp_btn);
    hmb.stepSwitch = tree.getRawParameterValue (kv_q735_mhbstp_btn);
    hb.stepSwitch = tree.getRawParameterValue (kv_q735_hbstp_btn);

    // The knob's name serves as its parameter id, the one the constructor gave it.
    for (auto* band : bandsFromLow())
        attachSlider (band->freqKnob.getName(), band->freqKnob);

    for (auto* band : bandsFromLow())
        attachSlider (band->gainKnob.getName(), band->gainKnob);

    attachSlider (kv_q735_voicing_sldr, voicingKnob);
    attachButton (kv_q735_hammeractv_btn, hammerSwitch);
    attachButton (kv_q735_hpactv_btn, highPassSwitch);
    attachSlider (kv_q735_hpf_sldr, highPassKnob);
    attachButton (kv_q735_lpactv_btn, lowPassSwitch);
    attachSlider (kv_q735_lpf_btn, lowPassKnob);
    attachSlider (kv_q735_trgain_btn, tremorKnob);
    attachSlider (kv_q735_outgain_btn, outputGainKnob);

    // Type knobs are attached even though the user works them through the band-type buttons, which
    // set the knob's value.
    for (auto* band : bandsFromLow())
        attachSlider (band->typeKnob.getName(), band->typeKnob);

    attachButton (kv_q735_lsactv_btn, lowShelfSwitch);
    attachSlider (kv_q735_lsfreq_sldr, lowShelfFreqKnob);
    attachSlider (kv_q735_lsfgain_sldr, lowShelfGainKnob);
    attachButton (kv_q735_hsactv_btn, highShelfSwitch);
    attachSlider (kv_q735_hsfreq_sldr, highShelfFreqKnob);
    attachSlider (kv_q735_lsgain_sldr, highShelfGainKnob);
    attachSlider (kv_q735_mix_sldr, mixKnob);
    attachButton (kv_q735_dualmono_btn, dualMonoButton);
}

// Order matters: addAndMakeVisible inside each setup call stacks controls in call order, so a
// later control lies above an earlier one where their bounds overlap.
void PluginGUI::configureControls()
{
    setupSlider (mixKnob, mixLook);
    setupSlider (lowPassKnob, lowPassLook);
    setupButton (lowPassSwitch, lowPassSwitchLook);
    configureBand (hb);

    setupSlider (voicingKnob, voicingLook);
    configureBand (hmb);

    setupSlider (outputGainKnob, outputGainLook);

    addAndMakeVisible (meter);
    // The stored meter mode picks the shown state. Example: mode 1 puts both mode buttons down and
    // sets displayMode 0, the same as selectMeterMode does for a press to down.
    const auto mode = (int) processor->getTreeValue (ioMeterModeKey, extraTag);
    meterModeInButton.setToggleState (mode != 0, juce::dontSendNotification);
    meterModeOutButton.setToggleState (mode != 0, juce::dontSendNotification);
    meter.displayMode = mode == 0 ? 1 : 0;
    setupButton (meterModeInButton, meterModeInLook);
    setupButton (meterModeOutButton, meterModeOutLook);

    configureBand (lmb);

    setupButton (highPassSwitch, highPassSwitchLook);
    setupSlider (highPassKnob, highPassLook);

    configureBand (lb, { &tremorKnob });

    setupSlider (lowShelfGainKnob, lowShelfGainLook);
    setupSlider (lowShelfFreqKnob, lowShelfFreqLook);
    setupButton (lowShelfSwitch, lowShelfSwitchLook);
    setupSlider (highShelfFreqKnob, highShelfFreqLook);
    setupSlider (highShelfGainKnob, highShelfGainLook);
    setupButton (highShelfSwitch, highShelfSwitchLook);

    setupButton (bypassButton, bypassLook);
    setupButton (polarityButton, polarityLook);
    setupButton (oversamplingButton, oversamplingLook);
    setupButton (hammerSwitch, hammerSwitchLook);
    setupButton (dualMonoButton, dualMonoLook);
    setupButton (abSwitchButton, abSwitchLook);
    setupButton (copyStateButton, copyStateLook);

    // The A/B button and the copy button's frames start out showing the slot the processor has
    // active.
    abSwitchButton.setToggleState (processor->activeStateSlot != 0, juce::dontSendNotification);
    copyStateLook.selectFramePair (processor->activeStateSlot != 0);
    setupButton (storeSizeButton, storeSizeLook);
}

// Knobs in knobsBeforeTypeButtons are set up after the band's own controls and before its type
// buttons, which fixes their place in the stacking order.
void PluginGUI::configureBand (Band& band, std::initializer_list<MSlider*> knobsBeforeTypeButtons)
{
    setupButton (band.switchButton, band.switchLook);
    setupSlider (band.gainKnob, band.gainLook);
    setupSlider (band.freqKnob, band.freqLook);

    // One position per nominal step. Example: five steps give a range of 0 to 4 in steps of 1, so
    // the value is an index into band.steps.
    band.stepFreqSlider.setRange (0.0, (double) (band.steps.size() - 1), 1.0);

    // A click on the frequency knob's shown value box opens it for typing,
    // whether or not the stepped slider lies over the knob.
    band.stepFreqSlider.coveredKnob = &band.freqKnob;
    band.stepFreqLook.setValueBoxShown (false);
    setupSlider (band.stepFreqSlider, band.stepFreqLook);
    setupSlider (band.typeKnob, band.typeLook);
    setupButton (band.stepButton, stepLook);
    // Sets the stepped slider to the step nearest the attached frequency before it is made
    // visible.
    syncSteppedFrequency (band);

    // The stepped slider shows from the start exactly while the band's Step
    // is on, read from the parameter: the step button's attachment shows the
    // value only once the messages run when the editor is made off the
    // message thread, as a host's first view is.
    band.stepFreqSlider.setVisible (isStepOn (band));

    // The tremor knob's artwork sits below the LB band's; it is set up here so
    // the LB band-type buttons come after it.
    for (auto* knob : knobsBeforeTypeButtons)
        setupSlider (*knob, tremorLook);

    // Added last, so the type buttons sit above the type knob whose strip they share.
    for (auto& typeButton : band.typeButtons)
        setupButton (typeButton, bandTypeLook);
}

// Reads the slider's height, so the slider must already have its bounds; the constructor's setSize
// lays everything out first.
void PluginGUI::setupSlider (MSlider& slider, LAFs::SliderLAF& look)
{
    // Stepped sliders are told apart by address, since their look index is 0.
    const auto height = slider.getHeight();
    const auto isSteppedSlider = &slider == &lb.stepFreqSlider || &slider == &lmb.stepFreqSlider
                              || &slider == &hmb.stepFreqSlider || &slider == &hb.stepFreqSlider;

    // Default: one knob height of drag for a full sweep. The floor of 1 covers a control that is
    // still 0 pixels high.
    slider.setMouseDragSensitivity (juce::jmax (1, height));

    // Looks with index 14, the one the type knobs use, never show a value box.
    if (look.index == 14)
        look.setValueBoxShown (false);

    // Every stepped slider takes index 1's geometry, whatever look it uses.
    auto geometry = knobGeometry (isSteppedSlider ? 1 : look.index);

    if (geometry.hitMode != MSlider::wholeBounds)
    {
        slider.hitMode = geometry.hitMode;
        slider.circleCentreX = geometry.centreX;
        slider.circleCentreY = geometry.centreY;
        slider.radiusFraction = geometry.radius;
        slider.outlineKind = geometry.outlineKind;
    }

    if (! geometry.valueBox.isEmpty())
        slider.valueBoxArea = geometry.valueBox;

    // Example: a knob 70 pixels high with dragHeights 3.0 gets a 210-pixel sweep, which replaces
    // the default set above.
    if (geometry.dragHeights != 1.0f)
        slider.setMouseDragSensitivity (juce::jmax (1, (int) ((float) height * geometry.dragHeights)));

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&look);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

// The band switches get a narrower hit area; lmb and hmb use a wider one than lb and hb.
void PluginGUI::setupButton (MToggleButton& button, LAFs::ButtonLAF& look)
{
    if (&button == &lb.switchButton || &button == &hb.switchButton)
        button.hitArea = { 0.1f, 0.2f, 0.7f, 0.6f };
    else if (&button == &lmb.switchButton || &button == &hmb.switchButton)
        button.hitArea = { 0.1f, 0.2f, 0.83f, 0.6f };

    // Buttons sharing the band-type look are drawn half transparent over the type knob's artwork.
    if (look.index == bandTypeLook.index)
        button.setAlpha (0.5f);

    // Every button toggles on click, which is what makes isDown reflect the click at once.
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&look);
    addAndMakeVisible (button);
    button.addListener (this);
}

//==============================================================================
void PluginGUI::setScaledBounds (int x, int y, int w, int h, juce::Component& component)
{
    // Artwork coordinates are halved and then scaled by the current size against the design size.
    // Example: at twice the design width, x = 408 stays 408; at the design size it becomes 204.
    // Each value is truncated on its own, so a right edge can be off by a pixel.
    const auto fw = (float) getWidth(), fh = (float) getHeight();
    const auto sx = [fw] (int v) { return (int) (((float) v * 0.5f) * fw / (float) DesignSize::width); };
    const auto sy = [fh] (int v) { return (int) (((float) v * 0.5f) * fh / (float) DesignSize::height); };

    component.setBounds (sx (x), sy (y), sx (w), sy (h));
}

// Places a control and tells its look the new size.
template <typename Control, typename Look>
void PluginGUI::setScaledControlBounds (int x, int y, int w, int h, Control& control, Look& look)
{
    setScaledBounds (x, y, w, h, control);
    // The look receives the size the control actually got after scaling and truncation.
    look.setSizes ((float) control.getWidth(), (float) control.getHeight());
}

// r points at the first of eight rows of a BandBounds table.
void PluginGUI::placeBand (Band& band, const int (*r)[4])
{
    setScaledControlBounds (r[0][0], r[0][1], r[0][2], r[0][3], band.switchButton, band.switchLook);
    setScaledControlBounds (r[1][0], r[1][1], r[1][2], r[1][3], band.gainKnob, band.gainLook);
    setScaledControlBounds (r[2][0], r[2][1], r[2][2], r[2][3], band.freqKnob, band.freqLook);
    // Same rectangle as the frequency knob; the stepped slider was added later, so it covers the
    // knob.
    setScaledControlBounds (r[2][0], r[2][1], r[2][2], r[2][3], band.stepFreqSlider, band.stepFreqLook);
    setScaledControlBounds (r[3][0], r[3][1], r[3][2], r[3][3], band.typeKnob, band.typeLook);
    setScaledControlBounds (r[4][0], r[4][1], r[4][2], r[4][3], band.stepButton, stepLook);

    // Rows 5 onward hold the type buttons, so the table fits at most three of them.
    for (size_t i = 0; i < band.typeButtons.size(); ++i)
    {
        const auto* t = r[5 + i];
        setScaledControlBounds (t[0], t[1], t[2], t[3], band.typeButtons[i], bandTypeLook);
    }
}

// All numbers are artwork pixels; setScaledBounds halves and scales them.
void PluginGUI::resized()
{
    // The preset bar keeps its own design size.
    setScaledBounds (0, 5, (int) presetBar.designWidth, (int) presetBar.designHeight, presetBar);
    setScaledBounds (50, 685, 70, 105, meter);

    setScaledControlBounds (408, 68, 70, 70, mixKnob, mixLook);
    setScaledControlBounds (101, 136, 65, 38, lowPassSwitch, lowPassSwitchLook);
    setScaledControlBounds (76, 164, 119, 194, lowPassKnob, lowPassLook);
    placeBand (hb, hbBounds.rects);
    setScaledControlBounds (35, 405, 100, 125, voicingKnob, voicingLook);
    placeBand (hmb, hmbBounds.rects);
    setScaledControlBounds (35, 543, 100, 125, outputGainKnob, outputGainLook);
    // The two meter-mode buttons lie across the meter's strip; they were added after the meter, so
    // they sit above it.
    setScaledControlBounds (50, 731, 69, 53, meterModeInButton, meterModeInLook);
    setScaledControlBounds (50, 667, 69, 53, meterModeOutButton, meterModeOutLook);
    placeBand (lmb, lmbBounds.rects);
    setScaledControlBounds (85, 810, 65, 38, highPassSwitch, highPassSwitchLook);
    setScaledControlBounds (43, 838, 124, 236, highPassKnob, highPassLook);
    placeBand (lb, lbBounds.rects);
    setScaledControlBounds (128, 1041, 214, 135, tremorKnob, tremorLook);
    setScaledControlBounds (43, 1132, 63, 38, lowShelfSwitch, lowShelfSwitchLook);
    setScaledControlBounds (14, 1160, 109, 161, lowShelfGainKnob, lowShelfGainLook);
    setScaledControlBounds (106, 1179, 105, 140, lowShelfFreqKnob, lowShelfFreqLook);
    setScaledControlBounds (269, 1179, 104, 140, highShelfFreqKnob, highShelfFreqLook);
    setScaledControlBounds (376, 1133, 63, 38, highShelfSwitch, highShelfSwitchLook);
    setScaledControlBounds (357, 1160, 109, 161, highShelfGainKnob, highShelfGainLook);
    setScaledControlBounds (7, 1334, 45, 38, bypassButton, bypassLook);
    setScaledControlBounds (56, 1334, 45, 38, polarityButton, polarityLook);
    setScaledControlBounds (105, 1334, 45, 38, oversamplingButton, oversamplingLook);
    setScaledControlBounds (154, 1334, 45, 38, hammerSwitch, hammerSwitchLook);
    setScaledControlBounds (203, 1334, 45, 38, dualMonoButton, dualMonoLook);
    setScaledControlBounds (255, 1334, 80, 38, abSwitchButton, abSwitchLook);
    setScaledControlBounds (340, 1334, 56, 38, copyStateButton, copyStateLook);
    setScaledControlBounds (410, 1334, 79, 38, storeSizeButton, storeSizeLook);
}

//==============================================================================
float PluginGUI::nearestStep (const Band& band, int frequency) const
{
    // Starts from the slider's current value, so a band with no steps leaves the slider where it
    // is.
    auto result = (float) band.stepFreqSlider.getValue();
    auto distance = 99999.0f;

    // Linear search for the smallest distance. Example: steps {100, 200, 400} and 290 Hz give
    // distances 190, 90 and 110, so index 1. A tie keeps the lower index, because the comparison
    // is strict.
    for (int i = 0; i < band.steps.size(); ++i)
    {
        const auto e = std::abs (band.steps.getUnchecked (i) - (float) frequency);

        if (e < distance)
        {
            result = (float) i;
            distance = e;
        }
    }

    return result;
}

// Thin wrappers that name the band.
float PluginGUI::nearestHighBandStep (int frequency) const     { return nearestStep (hb, frequency); }
float PluginGUI::nearestHighMidBandStep (int frequency) const  { return nearestStep (hmb, frequency); }
float PluginGUI::nearestLowMidBandStep (int frequency) const   { return nearestStep (lmb, frequency); }
float PluginGUI::nearestLowBandStep (int frequency) const      { return nearestStep (lb, frequency); }

// Walks all four bands, from high to low.
void PluginGUI::syncSteppedFrequencies()
{
    for (auto* band : { &hb, &hmb, &lmb, &lb })
        syncSteppedFrequency (*band);
}

void PluginGUI::syncSteppedFrequency (Band& band)
{
    // Silently: the stepped slider follows the frequency and never moves it.
    // Only a turn of the slider itself, or Step switched on in this window,
    // takes a step.
    band.stepFreqSlider.setValue ((double) nearestStep (band, (int) band.freqKnob.getValue()), juce::dontSendNotification);
}

// A parameter value of 0.5 or above counts as Step on.
bool PluginGUI::isStepOn (const Band& band)
{
    return band.stepSwitch != nullptr && band.stepSwitch->load() >= 0.5f;
}

void PluginGUI::stepSwitchedByUser (Band& band)
{
    // The user switched Step in this window: the stepped slider comes or goes
    // at once, and switched on it takes the frequency to the nearest step.
    // Step switched anywhere else (the host, a state, a preset) moves no
    // frequency; the state timer then only shows or hides the slider.
    const auto stepped = isDown (band.stepButton);
    // Syncs before showing the slider, so it never appears at a stale index.
    syncSteppedFrequency (band);
    band.stepFreqSlider.setVisible (stepped);

    // Switched on, the frequency jumps to the nominal step nearest its old value.
    if (stepped)
        moveFrequencyToStep (band);

    repaint();
}

void PluginGUI::moveFrequencyToStep (Band& band)
{
    // The knob's attachment carries the step's nominal frequency to the parameter.
    const auto index = juce::jlimit (0, band.steps.size() - 1, (int) band.stepFreqSlider.getValue());
    // The asynchronous change later reaches sliderValueChanged for the knob, which maps it back to
    // the same index, so no loop forms.
    band.freqKnob.setValue ((double) band.steps.getUnchecked (index), juce::sendNotificationAsync);
}

void PluginGUI::sliderValueChanged (juce::Slider* slider)
{
    // A slider belongs to at most one band, so at most one branch acts for a given call.
    for (auto* band : bandsFromLow())
    {
        // The stepped slider follows the frequency wherever it comes from (its own
        // drag, the host, a restored state or preset, the A/B switch), so that the
        // next step is taken from the frequency the band has now. It only follows:
        // a frequency between two steps is left where the host put it.
        if (slider == &band->freqKnob)
            band->stepFreqSlider.setValue ((double) nearestStep (*band, (int) band->freqKnob.getValue()), juce::dontSendNotification);

        // Turning the stepped slider while Step is off moves no frequency; it snaps back at the
        // next sync.
        if (slider == &band->stepFreqSlider && isStepOn (*band))
            moveFrequencyToStep (*band);
    }
}

//==============================================================================
void PluginGUI::buttonClicked (juce::Button* button)
{
    // Both mode buttons lead to selectMeterMode, which keeps them mirrored.
    if (button == &meterModeInButton || button == &meterModeOutButton)
    {
        selectMeterMode (*button);
    }
    else if (button == &abSwitchButton)
    {
        // Loading the other slot changes parameters: only for the user's press.
        if (abSwitchButton.isBeingPressedByUser())
            switchComparisonSlot();
    }
    else if (button == &copyStateButton)
    {
        // Saves the current settings into the slot that is not active: while B is active they go
        // to A. Switching over then brings back the same settings.
        processor->getStateInformation (isDown (abSwitchButton) ? processor->stateSlotA : processor->stateSlotB);
    }
    else if (button == &storeSizeButton)
    {
        // Stores the window size in the tree and marks the preset as changed.
        storeEditorSize();
        processor->presetModified.store (1);
    }
    else
    {
        // The bool result is not needed here.
        handleBandButton (button);
    }
}

// Returns true when the button belongs to a band, false otherwise.
bool PluginGUI::handleBandButton (juce::Button* button)
{
    for (auto* band : bandsFromLow())
    {
        for (size_t k = 0; k < band->typeButtons.size(); ++k)
        {
            if (button == &band->typeButtons[k])
            {
                // Only a user press sets the type. k is the button's position, 0 to 2, and the
                // knob's attachment passes the value to the parameter.
                if (band->typeButtons[k].isBeingPressedByUser())
                    band->typeKnob.setValue ((double) k, juce::sendNotification);

                // Programmatic clicks on a type button still end the search here, without changing
                // the type.
                return true;
            }
        }

        if (button == &band->stepButton)
        {
            // The button's own state: a click reaches the panel before the
            // attachment has passed it on to the parameter.
            band->gainKnob.intervalOverride = isDown (band->stepButton) ? 0.5f : 0.01f;
            band->gainKnob.updateText();

            // Step switched by a host or preset reaches only the gain interval here;
            // updateSteppedFrequency handles the slider on the next tick.
            if (band->stepButton.isBeingPressedByUser())
                stepSwitchedByUser (*band);

            return true;
        }
    }

    return false;
}

void PluginGUI::selectMeterMode (juce::Button& clicked)
{
    // Whichever button was clicked, the other one is set to match without a notification, so no
    // second call follows.
    auto& other = &clicked == &meterModeInButton ? meterModeOutButton : meterModeInButton;
    const auto peak = clicked.getToggleState();

    if (other.getToggleState() != peak)
        other.setToggleState (peak, juce::dontSendNotification);

    // Down means peak, which is displayMode 0; the mode is stored in the tree for the next window.
    meter.displayMode = peak ? 0 : 1;
    processor->setTreeValue (peak, ioMeterModeKey, extraTag);
}

void PluginGUI::switchComparisonSlot()
{
    // The button's new state names the slot being entered: down is B.
    const auto toB = isDown (abSwitchButton);
    copyStateLook.selectFramePair (toB);

    processor->activeStateSlot = toB ? 1 : 0;
    auto& leaving = toB ? processor->stateSlotA : processor->stateSlotB;
    const auto& entering = toB ? processor->stateSlotB : processor->stateSlotA;

    // Order matters: the current settings are saved into the leaving slot before the entering slot
    // is loaded; the other way round would overwrite the leaving slot with the loaded one.
    processor->getStateInformation (leaving);
    // Loading changes parameters; attachments move the controls and sliderValueChanged keeps each
    // stepped slider on its nearest step.
    processor->setStateInformation (entering.getData(), (int) entering.getSize());

    // Redraws only the copy button, whose frame pair now shows the new slot.
    repaint (copyStateButton.getBounds());
}

void PluginGUI::storeEditorSize()
{
    // Both values are stored in the tree under extraTag.
    processor->setTreeValue (getWidth(), widthKey, extraTag);
    processor->setTreeValue (getHeight(), heightKey, extraTag);
}

void PluginGUI::applyLabelSetting()
{
    // Value labels show when the default preset's setting is nonzero or while Shift is held.
    const auto setting = (int) processor->getDefaultPresetValue (labelModeKey, extraTag);
    const auto show = setting != 0 || input.modifierKeys().isShiftDown();

    // mixLook's state stands for every look listed below, since they are always switched together.
    if (show == mixLook.valueBoxShown)
        return;

    LAFs::SliderLAF* const looks[] = {
        &mixLook, &voicingLook, &outputGainLook, &lowPassLook, &hb.freqLook, &hb.gainLook,
        &hmb.freqLook, &hmb.gainLook, &lmb.freqLook, &lmb.gainLook, &lb.freqLook, &lb.gainLook,
        &highPassLook, &tremorLook, &lowShelfFreqLook, &lowShelfGainLook, &highShelfFreqLook, &highShelfGainLook
    };

    // A box that is being typed into stays until the edit ends (Return, Escape
    // or a click elsewhere), so that Shift need not be held while typing; the
    // boxes go at the first tick after that.
    if (! show)
        for (auto* look : looks)
            if (look->isValueBoxBeingEdited())
                return;

    // All looks change at once, so mixLook's state keeps matching the others.
    for (auto* look : looks)
        look->setValueBoxShown (show);
}

//==============================================================================
void PluginGUI::timerCallback (int timerID)
{
    // Label changes have their own slower timer and skip the state work below.
    if (timerID == labelTimer)
    {
        applyLabelSetting();
        return;
    }

    if (timerID != stateTimer)
        return;

    // The low-pass is off at its maximum, the high-pass at its minimum.
    updateFilterLight (lowPassKnob, lowPassLook, lowPassSwitch, true);
    updateFilterLight (highPassKnob, highPassLook, highPassSwitch, false);
    updateGainDimming (highShelfGainKnob, highShelfGainLook, highShelfSwitch, 1.0f);
    updateGainDimming (lowShelfGainKnob, lowShelfGainLook, lowShelfSwitch, 1.0f);

    // Bands brighten below 0.97 alpha, so their dimmed 0.95 counts as dim.
    for (auto* band : { &hb, &hmb, &lmb, &lb })
        updateGainDimming (band->gainKnob, band->gainLook, band->switchButton, 0.97f);

    // Picks up Step switched by the host, a preset or a restored state.
    for (auto* band : bandsFromLow())
        updateSteppedFrequency (*band);

    // The oversampling button follows the hammer switch and the prepared sample rate.
    updateOversamplingButton();

    // Holding Ctrl and Alt takes the sections under the pointer out of the
    // processing; letting go of either key brings every one of them back. The
    // keys are read once per tick: on Linux each read asks the X server. They
    // and the pointer are the whole desktop's, so only a pointer that lies in
    // this window, where nothing covers it, counts, and only while the panel
    // shows. Where it lies in the window comes from the server too: a host
    // that moves its own window tells this one nothing.
    const auto keys = input.modifierKeys();

    // Both keys must be held; a tick with either one released runs the enable branch.
    if (keys.isCtrlDown() && keys.isAltDown())
    {
        // Without a peer or while the panel is hidden, the pointer is not looked up and nothing is
        // disabled.
        auto* peer = getPeer();
        const auto inWindow = peer != nullptr && isShowing() ? input.windowPointAt (*this, input.pointerPosition())
                                                             : std::nullopt;

        if (inWindow.has_value())
        {
            // The window point is turned into panel coordinates, where the controls' bounds live.
            const auto pointer = getLocalPoint (&peer->getComponent(), *inWindow);

            for (const auto& section : sections())
                disableHoveredStages (section, pointer);
        }
    }
    else
    {
        // Every section, not only hovered ones, is brought back; each returns early if it is
        // already fully on.
        for (const auto& section : sections())
            enableHoveredStages (section);
    }
}

void PluginGUI::updateFilterLight (MSlider& knob, LAFs::SliderLAF& look, juce::Button& sectionSwitch, bool offAtMaximum)
{
    // Positions are compared as whole numbers. Example: with a minimum of 20, a value of 20.7
    // truncates to 20 and counts as off.
    const auto offPosition = (int) (offAtMaximum ? knob.getMaximum() : knob.getMinimum());
    const auto lit = isDown (sectionSwitch) && (int) knob.getValue() != offPosition;

    // The look is touched only when the lit state changes, not on every tick.
    if (lit != look.lit)
        look.setLit (lit);
}

void PluginGUI::updateGainDimming (MSlider& knob, LAFs::SliderLAF& look, juce::Button& sectionSwitch, float brightenBelow)
{
    const auto stageOn = processor->isStageEnabled (knob.getName());

    if (isDown (sectionSwitch) && knob.getAlpha() < brightenBelow && stageOn)
    {
        look.setLit (true);
        knob.setAlpha (1.0f);
        repaint();
    }
    else if (! isDown (sectionSwitch) && knob.getAlpha() > 0.97f && stageOn)
    {
        look.setLit (false);
        knob.setAlpha (0.95f);
        repaint();
    }
}

// Does nothing while the slider's visibility already matches the parameter, so a user's own
// switch, already shown by stepSwitchedByUser, is left alone.
void PluginGUI::updateSteppedFrequency (Band& band)
{
    // Follows Step switched from elsewhere: shows or hides the stepped slider,
    // standing at the step nearest the frequency, and moves no parameter.
    const auto stepped = isStepOn (band);

    if (stepped == band.stepFreqSlider.isVisible())
        return;

    // Sync happens only when the slider appears; while it is hidden its value is not shown.
    if (stepped)
        syncSteppedFrequency (band);

    band.stepFreqSlider.setVisible (stepped);
    repaint();
}

void PluginGUI::updateOversamplingButton()
{
    // Oversampling is offered only with the hammer switch on and a prepared rate of 96 kHz or
    // less.
    const auto hammerOn = isDown (hammerSwitch);
    const auto rateAllows = processor->preparedSampleRate <= 96000.0;
    const auto alpha = oversamplingButton.getAlpha();

    // An alpha of 0.75 divides the two drawn states, so each branch runs once per change.
    if (hammerOn && alpha < 0.75f && rateAllows)
    {
        oversamplingButton.setAlpha (1.0f);
        oversamplingButton.setEnabled (true);
        repaint();
    }
    else if (alpha > 0.75f && (! hammerOn || ! rateAllows))
    {
        oversamplingButton.setAlpha (0.6f);
        oversamplingButton.setEnabled (false);
        repaint();
    }
}

//==============================================================================
std::array<PluginGUI::Section, 11> PluginGUI::sections() noexcept
{
    // Each section names three controls whose names are processing stage ids; single-control
    // sections repeat the control so every check treats them alike.
    return { {
        { &lowPassKnob, &lowPassKnob, &lowPassKnob },
        { &hb.freqKnob, &hb.stepFreqSlider, &hb.gainKnob },
        { &hmb.freqKnob, &hmb.stepFreqSlider, &hmb.gainKnob },
        { &lmb.freqKnob, &lmb.stepFreqSlider, &lmb.gainKnob },
        { &lb.freqKnob, &lb.stepFreqSlider, &lb.gainKnob },
        { &highPassKnob, &highPassKnob, &highPassKnob },
        { &lowShelfFreqKnob, &lowShelfGainKnob, &lowShelfGainKnob },
        { &highShelfFreqKnob, &highShelfGainKnob, &highShelfGainKnob },
        { &tremorKnob, &tremorKnob, &tremorKnob },
        { &mixKnob, &mixKnob, &mixKnob },
        { &voicingKnob, &voicingKnob, &voicingKnob },
    } };
}

// With all true every stage must be on; otherwise one being on is enough.
bool PluginGUI::stagesEnabled (const Section& section, bool all) const
{
    const auto a = processor->isStageEnabled (section.a->getName());
    const auto b = processor->isStageEnabled (section.b->getName());
    const auto c = processor->isStageEnabled (section.c->getName());

    return all ? (a && b && c) : (a || b || c);
}

void PluginGUI::setSectionEnabled (const Section& section, bool enabled)
{
    // A control repeated in a section is simply set more than once.
    for (auto* control : { section.a, section.b, section.c })
        processor->setStageEnabled (control->getName(), enabled ? 1 : 0);
}

void PluginGUI::disableHoveredStages (const Section& section, juce::Point<float> pointer)
{
    // Only sections with a control under the pointer, in panel coordinates, are affected.
    if (! (section.a->getBounds().toFloat().contains (pointer)
           || section.b->getBounds().toFloat().contains (pointer)
           || section.c->getBounds().toFloat().contains (pointer)))
        return;

    // A section with every stage already off is skipped, so a held key does not redo the work each
    // tick.
    if (! stagesEnabled (section, false))
        return;

    setSectionEnabled (section, false);
    // Disabled controls are drawn at half alpha, which also keeps updateGainDimming from changing
    // them.
    showSectionEnabled (section, false);
}

void PluginGUI::enableHoveredStages (const Section& section)
{
    // Already fully on: nothing to change or redraw.
    if (stagesEnabled (section, true))
        return;

    setSectionEnabled (section, true);
    showSectionEnabled (section, true);
}

void PluginGUI::showSectionEnabled (const Section& section, bool enabled)
{
    for (auto* control : { section.a, section.b, section.c })
    {
        // Back at full alpha, updateGainDimming's thresholds apply again.
        control->setAlpha (enabled ? 1.0f : 0.5f);
        control->setEnabled (enabled);
        control->repaint();
    }
}

//==============================================================================
void PluginGUI::mouseMove (const juce::MouseEvent& e)   { forwardMouse (e, mouseMoved); }
void PluginGUI::mouseEnter (const juce::MouseEvent& e)  { forwardMouse (e, mouseEntered); }
void PluginGUI::mouseExit (const juce::MouseEvent& e)   { forwardMouse (e, mouseExited); }
void PluginGUI::mouseDown (const juce::MouseEvent& e)   { forwardMouse (e, mousePressed); }

// Only events on a stepped slider go on, to the look of the frequency knob beneath it, so that
// knob still reacts to hover and presses while covered.
void PluginGUI::forwardMouse (const juce::MouseEvent& e, int kind)
{
    for (auto* band : { &hb, &hmb, &lmb, &lb })
    {
        if (e.eventComponent == &band->stepFreqSlider)
        {
            forwardMouseToFrequencyLook (band->freqLook, kind);
            return;
        }
    }
}

void PluginGUI::forwardMouseToFrequencyLook (juce::Component& look, int kind)
{
    // The event is made at the look's centre; the pointer's real position is not passed on.
    const juce::Point<float> centre ((float) (look.getWidth() / 2), (float) (look.getHeight() / 2));
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys::currentModifiers, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                  &look, &look, now, centre, now, 0, false);

    // Unknown kinds are dropped.
    switch (kind)
    {
        case mouseMoved:   look.mouseMove (event); break;
        case mouseExited:  look.mouseExit (event); break;
        case mouseEntered: look.mouseEnter (event); break;
        case mousePressed: look.mouseDown (event); break;
        default: break;
    }
}
