// What the main panel does once it stands: stepped frequencies, dimming, the
// unattached buttons, the value boxes and the Ctrl+Alt section switching. The
// panel's modifier keys and pointer come from a stand-in, except in the test
// that asks the X server.
#include "EditorFixture.h"
#include "LookTestSupport.h"

#include <X11/keysym.h>

#include <optional>

namespace
{
    // Modifier keys and pointer position that a test sets by hand.
    struct FakeInput
    {
        juce::ModifierKeys keys;
        // Starts far off-screen so that, until a test points it, the pointer lies over no control.
        juce::Point<float> pointer { -1000.0f, -1000.0f };

        void install (PluginGUI& panel)
        {
            // The lambdas capture this, so the FakeInput must outlive the panel's use of them.
            panel.input.modifierKeys = [this] { return keys; };
            panel.input.pointerPosition = [this] { return pointer; };
        }

        // Replaces the whole set of held keys: hold (0) releases everything.
        void hold (int flags)                 { keys = juce::ModifierKeys (flags); }
        // Uses the centre of the component's screen bounds.
        void pointAt (juce::Component& c)     { pointer = c.getScreenBounds().getCentre().toFloat(); }
    };

    // Both keys together, as the section switching below needs.
    constexpr int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

    class PanelBehaviour : public EditorFixture
    {
    protected:
        PluginGUI& openPanel()
        {
            // Installs the fake before any tick, so the panel never reads the real keys or
            // pointer.
            auto& panel = openEditor().panel;
            fake.install (panel);
            return panel;
        }

        // One tick of the panel, run by hand, and the changes it posted.
        void tick (PluginGUI& panel)
        {
            // Calls the timer callback directly with the state-timer id instead of waiting for the
            // timer, so each test decides exactly how many ticks run.
            panel.timerCallback (PluginGUI::stateTimer);
            // Then handles pending messages, so changes the tick posted have arrived before the
            // test reads them.
            TestSupport::handlePendingMessages (2);
        }

        bool allStagesOn() const
        {
            // True only when every stageEnabled entry is non-zero.
            for (auto& stage : processor->stageEnabled)
                if (stage.load() == 0)
                    return false;

            return true;
        }

        FakeInput fake;
    };

    const juce::String& stepSwitchId (PluginGUI& p, PluginGUI::Band& band)
    {
        // Picks the band's step-switch id by comparing addresses; any band other than lb, lmb or
        // hmb gets the high band's id.
        return &band == &p.lb ? kv_q735_lbstp_btn : &band == &p.lmb ? kv_q735_lmbstp_btn
             : &band == &p.hmb ? kv_q735_mhbstp_btn : kv_q735_hbstp_btn;
    }

    // A left-button drag on a knob by a number of pixels to the right.
    void dragRight (juce::Slider& knob, float pixels)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        const auto start = knob.getLocalBounds().getCentre().toFloat();
        auto& component = static_cast<juce::Component&> (knob);
        // Calls the handlers directly with left-button events: down at the centre, one drag, and
        // up at the same end point, so the knob sees a single move of the given pixels.
        component.mouseDown (LookTest::mouseEvent (knob, start, left));
        component.mouseDrag (LookTest::mouseEvent (knob, start + juce::Point<float> (pixels, 0.0f), left));
        component.mouseUp (LookTest::mouseEvent (knob, start + juce::Point<float> (pixels, 0.0f), left));
    }

    bool isMultipleOf (double value, double step)
    {
        const auto ratio = value / step;
        // Compares value / step with the nearest whole number, within 1e-6: 1.5 with step 0.5
        // gives 3, true; 0.07 gives 0.14, false.
        return std::abs (ratio - std::round (ratio)) < 1.0e-6;
    }
}

//==============================================================================
TEST_F (PanelBehaviour, FindsTheNearestStepOfEachBand)
{
    auto& p = openPanel();

    // Each case calls one band's lookup through a member-function pointer; out-of-range
    // frequencies clamp to the first or last index, as 5 Hz and 900 Hz do for the low band.
    struct Case { float (PluginGUI::*nearest) (int) const; int frequency; float index; };
    const Case cases[] = {
        { &PluginGUI::nearestLowBandStep, 25, 0.0f },         // midway: the lower index
        { &PluginGUI::nearestLowBandStep, 250, 11.0f },
        { &PluginGUI::nearestLowBandStep, 119, 8.0f },
        { &PluginGUI::nearestLowBandStep, 5, 0.0f },
        { &PluginGUI::nearestLowBandStep, 900, 13.0f },
        { &PluginGUI::nearestLowMidBandStep, 245, 7.0f },
        { &PluginGUI::nearestLowMidBandStep, 10, 0.0f },
        { &PluginGUI::nearestLowMidBandStep, 5000, 13.0f },
        { &PluginGUI::nearestHighMidBandStep, 10500, 8.0f },
        { &PluginGUI::nearestHighMidBandStep, 100, 0.0f },
        { &PluginGUI::nearestHighMidBandStep, 20000, 9.0f },
        { &PluginGUI::nearestHighBandStep, 3250, 0.0f },
        { &PluginGUI::nearestHighBandStep, 10500, 5.0f },
        { &PluginGUI::nearestHighBandStep, 1000, 0.0f },
        { &PluginGUI::nearestHighBandStep, 25000, 8.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        EXPECT_EQ ((p.*c.nearest) (c.frequency), c.index);
    }
}

TEST_F (PanelBehaviour, SteppedSliderMovesTheFrequencyOnlyWithItsStepSwitchOn)
{
    auto& p = openPanel();

    for (auto* band : p.bandsFromLow())
    {
        SCOPED_TRACE (band->freqKnob.getName());
        const auto& freqId = band->freqKnob.getName();

        // The set alone does not change the panel; the tick applies the switch, and only then is
        // the stepped slider expected to show.
        set (stepSwitchId (p, *band), 1.0f);
        tick (p);
        EXPECT_TRUE (band->stepFreqSlider.isVisible());

        band->stepFreqSlider.setValue (3.0, juce::sendNotificationSync);
        // Waits, since the frequency may follow the slider only after messages are handled.
        TestSupport::pumpUntil ([&] { return parameter (freqId) == band->steps[3]; });
        EXPECT_FLOAT_EQ (parameter (freqId), band->steps[3]);

        set (stepSwitchId (p, *band), 0.0f);
        tick (p);
        EXPECT_FALSE (band->stepFreqSlider.isVisible());

        // With the switch off, moving the hidden slider and syncing must leave the frequency on
        // steps[3].
        band->stepFreqSlider.setValue (5.0, juce::sendNotificationSync);
        p.syncSteppedFrequencies();
        TestSupport::handlePendingMessages (2);
        EXPECT_FLOAT_EQ (parameter (freqId), band->steps[3]);
    }
}

TEST_F (PanelBehaviour, StepSwitchedOnInTheWindowTakesTheNearestStepAndFromElsewhereOnlyShowsTheSlider)
{
    auto& p = openPanel();

    struct Case { PluginGUI::Band* band; float between, nominal; };
    // between lies off the band's steps, and nominal is the step a user's click is expected to
    // snap it to.
    const Case cases[] = { { &p.lb, 113.0f, 120.0f }, { &p.lmb, 210.0f, 200.0f }, { &p.hmb, 4200.0f, 5000.0f }, { &p.hb, 10000.0f, 9000.0f } };

    for (auto& c : cases)
    {
        const auto& freqId = c.band->freqKnob.getName();
        const auto& stepId = stepSwitchId (p, *c.band);
        const auto& slider = c.band->stepFreqSlider;
        SCOPED_TRACE (freqId);
        // Each band starts with stepping off and the frequency between steps, with a tick after
        // each set.
        set (stepId, 0.0f);
        tick (p);
        set (freqId, c.between);
        tick (p);
        EXPECT_FLOAT_EQ (parameter (freqId), c.between);
        EXPECT_FALSE (slider.isVisible());

        // Switched by the host: the stepped slider follows within a tick, and
        // the frequency stays between the steps.
        set (stepId, 1.0f);
        tick (p);
        EXPECT_TRUE (slider.isVisible());
        EXPECT_FLOAT_EQ (parameter (freqId), c.between);

        set (stepId, 0.0f);
        tick (p);
        EXPECT_FALSE (slider.isVisible());

        // Switched on by the user: at once, to the nearest step.
        TestSupport::click (c.band->stepButton);
        // A click takes effect at once, without a tick.
        EXPECT_FLOAT_EQ (parameter (stepId), 1.0f);
        EXPECT_TRUE (slider.isVisible());
        EXPECT_FLOAT_EQ (parameter (freqId), c.nominal);
        // Stepping also coarsens the gain knob's interval from 0.01 to 0.5.
        EXPECT_FLOAT_EQ (c.band->gainKnob.intervalOverride, 0.5f);

        // Switched off again, it leaves the frequency where it is.
        TestSupport::click (c.band->stepButton);
        EXPECT_FLOAT_EQ (parameter (stepId), 0.0f);
        EXPECT_FALSE (slider.isVisible());
        EXPECT_FLOAT_EQ (parameter (freqId), c.nominal);
        EXPECT_FLOAT_EQ (c.band->gainKnob.intervalOverride, 0.01f);
    }
}

TEST_F (PanelBehaviour, GainKnobsDragInHalfDecibelsWhileStepped)
{
    // Set before the panel opens, so the low and high-mid bands start stepped and the other two do
    // not.
    set (kv_q735_lbstp_btn, 1.0f);
    set (kv_q735_mhbstp_btn, 1.0f);
    auto& p = openPanel();

    for (auto* band : p.bandsFromLow())
    {
        const auto stepped = (&band->stepButton)->getToggleState();
        SCOPED_TRACE (band->gainKnob.getName() + (stepped ? " stepped" : ""));
        EXPECT_FLOAT_EQ (band->gainKnob.intervalOverride, stepped ? 0.5f : 0.01f);

        band->gainKnob.setValue (0.0);
        // A 7-pixel drag must move the value; a stepped knob must land on a multiple of 0.5.
        dragRight (band->gainKnob, 7.0f);
        const auto value = band->gainKnob.getValue();
        EXPECT_NE (value, 0.0);
        EXPECT_TRUE (isMultipleOf (value, stepped ? 0.5 : 0.01)) << value;

        if (! stepped)
        {
            // An unstepped knob must not land on a half decibel, which would hide whether the 0.01
            // interval was used.
            EXPECT_FALSE (isMultipleOf (value, 0.5)) << value;
        }
    }
}

TEST_F (PanelBehaviour, DimsAndLightsKnobsByTheirSwitches)
{
    auto& p = openPanel();
    // A component keeps its alpha in steps of 1/255, so the expected value is rounded the same
    // way: 0.95 × 255 = 242.25 gives 242/255.
    const auto dimmed = std::round (0.95f * 255.0f) / 255.0f;

    struct Case { const juce::String& switchId; MSlider& knob; LAFs::SliderLAF& look; };
    const Case cases[] = {
        { kv_q735_hsactv_btn, p.highShelfGainKnob, p.highShelfGainLook },
        { kv_q735_lsactv_btn, p.lowShelfGainKnob, p.lowShelfGainLook },
        { kv_q735_eq4act_btn, p.hb.gainKnob, p.hb.gainLook },
        { kv_q735_eq3act_btn, p.hmb.gainKnob, p.hmb.gainLook },
        { kv_q735_eq2act_btn, p.lmb.gainKnob, p.lmb.gainLook },
        { kv_q735_eq1act_btn, p.lb.gainKnob, p.lb.gainLook },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.switchId);
        set (c.switchId, 0.0f);
        tick (p);
        EXPECT_FLOAT_EQ (c.knob.getAlpha(), dimmed);
        EXPECT_FALSE (c.look.lit);

        set (c.switchId, 1.0f);
        tick (p);
        EXPECT_FLOAT_EQ (c.knob.getAlpha(), 1.0f);
        EXPECT_TRUE (c.look.lit);
    }

    // The filter knobs are lit while switched on and away from "OFF".
    struct FilterCase { const juce::String& switchId; const juce::String& knobId; float off, on; LAFs::SliderLAF& look; };
    const FilterCase filters[] = {
        { kv_q735_lpactv_btn, kv_q735_lpf_btn, 8.0f, 3.0f, p.lowPassLook },
        { kv_q735_hpactv_btn, kv_q735_hpf_sldr, 0.0f, 3.0f, p.highPassLook },
    };

    for (auto& f : filters)
    {
        SCOPED_TRACE (f.knobId);
        struct Step { float switchOn, position; bool lit; };

        // In order: on and away from OFF lights; the knob at OFF darkens; the switch off darkens;
        // both on again lights.
        for (auto step : { Step { 1.0f, f.on, true }, Step { 1.0f, f.off, false }, Step { 0.0f, f.on, false }, Step { 1.0f, f.on, true } })
        {
            set (f.switchId, step.switchOn);
            set (f.knobId, step.position);
            tick (p);
            EXPECT_EQ (f.look.lit, step.lit) << step.switchOn << " " << step.position;
        }
    }
}

TEST_F (PanelBehaviour, OffersOversamplingOnlyWithHammerOnAtUpTo96kHz)
{
    struct Case { double rate; float hammer; bool usable; };
    // Usable only with Hammer on at a rate up to 96 kHz: 44.1 kHz without Hammer and 192 kHz with
    // it are refused.
    const Case cases[] = { { 44100.0, 0.0f, false }, { 44100.0, 1.0f, true }, { 96000.0, 1.0f, true }, { 192000.0, 1.0f, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + juce::String (c.hammer));
        // Prepared and set before the panel opens, so the first tick shows the starting state.
        prepare (c.rate);
        set (kv_q735_hammeractv_btn, c.hammer);
        auto& p = openPanel();
        tick (p);
        EXPECT_EQ (p.oversamplingButton.isEnabled(), c.usable);
        // An unusable button shows at 153/255, which is 0.6.
        EXPECT_FLOAT_EQ (p.oversamplingButton.getAlpha(), c.usable ? 1.0f : 153.0f / 255.0f);

        // Switching Hammer over follows within a tick.
        set (kv_q735_hammeractv_btn, 1.0f - c.hammer);
        tick (p);
        // After the flip Hammer is on only in the case that started with it off, and only there at
        // 44.1 kHz does the button become usable.
        EXPECT_EQ (p.oversamplingButton.isEnabled(), c.rate <= 96000.0 && c.hammer == 0.0f);
        // Closed each round, so the next case opens a new panel on the newly prepared rate.
        closeEditor();
    }
}

TEST_F (PanelBehaviour, MeterModeButtonsMoveTogetherAndAreStored)
{
    auto& p = openPanel();

    struct Case { MToggleButton& clicked; bool peak; };
    // Clicks alternate so each one flips the mode; the first click on In turns peak on, so the
    // panel starts outside peak mode.
    const Case cases[] = { { p.meterModeInButton, true }, { p.meterModeInButton, false },
                           { p.meterModeOutButton, true }, { p.meterModeOutButton, false } };

    for (auto& c : cases)
    {
        TestSupport::click (c.clicked);
        EXPECT_EQ (p.meterModeInButton.getToggleState(), c.peak);
        EXPECT_EQ (p.meterModeOutButton.getToggleState(), c.peak);
        // displayMode is 0 for peak and 1 otherwise; the choice is also stored in the tree under
        // extraTag.
        EXPECT_EQ (p.meter.displayMode, c.peak ? 0 : 1);
        EXPECT_EQ ((bool) processor->getTreeValue (ioMeterModeKey, extraTag), c.peak);
    }
}

TEST_F (PanelBehaviour, ComparesTwoSettingsWithTheABSwitch)
{
    auto& p = openPanel();
    // Read before the change to 80, so startUp is the value slot B is expected to hold.
    const auto startUp = parameter (kv_q735_mix_sldr);
    set (kv_q735_mix_sldr, 80.0f);
    const auto click = [] (juce::Button& b) { TestSupport::click (b); };

    click (p.abSwitchButton);   // to B, which holds the start-up settings
    EXPECT_EQ (processor->activeStateSlot, 1);
    EXPECT_FLOAT_EQ (parameter (kv_q735_mix_sldr), startUp);
    set (kv_q735_mix_sldr, 20.0f);

    click (p.abSwitchButton);   // back to A
    EXPECT_EQ (processor->activeStateSlot, 0);
    EXPECT_FLOAT_EQ (parameter (kv_q735_mix_sldr), 80.0f);
    EXPECT_DOUBLE_EQ (p.mixKnob.getValue(), 80.0);

    click (p.abSwitchButton);   // to B again: the change comes back
    EXPECT_FLOAT_EQ (parameter (kv_q735_mix_sldr), 20.0f);
    // In slot B the copy button's off image matches frames[2]; in slot A it matches frames[0], as
    // checked below.
    EXPECT_TRUE (LookTest::samePixels (p.copyStateLook.offImage, p.copyStateLook.frames[2]));

    // Copying B into A, then switching, changes nothing.
    click (p.copyStateButton);
    click (p.abSwitchButton);
    EXPECT_EQ (processor->activeStateSlot, 0);
    EXPECT_FLOAT_EQ (parameter (kv_q735_mix_sldr), 20.0f);
    EXPECT_TRUE (LookTest::samePixels (p.copyStateLook.offImage, p.copyStateLook.frames[0]));

    // And copying A into B likewise.
    set (kv_q735_mix_sldr, 55.0f);
    click (p.copyStateButton);
    click (p.abSwitchButton);
    EXPECT_FLOAT_EQ (parameter (kv_q735_mix_sldr), 55.0f);
}

TEST_F (PanelBehaviour, BandTypeButtonsSelectTheType)
{
    auto& p = openPanel();

    for (auto* band : p.bandsFromLow())
    {
        // With the order 2, 0, 1, every click after the first moves to a different type.
        for (int k : { 2, 0, 1 })
        {
            TestSupport::click (band->typeButtons[(size_t) k]);
            EXPECT_FLOAT_EQ (parameter (band->typeKnob.getName()), (float) k) << band->typeKnob.getName();
        }
    }
}

TEST_F (PanelBehaviour, StoreSizeWritesTheSizeAndMarksThePresetModified)
{
    auto& e = openEditor();
    e.setSize (300, 861);
    // Lets the resize settle before the flag is cleared.
    TestSupport::handlePendingMessages();
    // Cleared here, so only the click can set it afterwards.
    processor->presetModified.store (0);

    TestSupport::click (e.panel.storeSizeButton);

    EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), 300);
    EXPECT_EQ ((int) processor->getTreeValue (heightKey, extraTag), 861);
    EXPECT_EQ (processor->presetModified.load(), 1);
}

TEST_F (PanelBehaviour, ShiftShowsTheValueBoxesWithinOneTick)
{
    auto& p = openPanel();
    // The eighteen looks expected to show value boxes; the bands' stepped-slider and type looks
    // are not among them.
    LAFs::SliderLAF* const shown[] = {
        &p.mixLook, &p.voicingLook, &p.outputGainLook, &p.lowPassLook, &p.hb.freqLook, &p.hb.gainLook,
        &p.hmb.freqLook, &p.hmb.gainLook, &p.lmb.freqLook, &p.lmb.gainLook, &p.lb.freqLook, &p.lb.gainLook,
        &p.highPassLook, &p.tremorLook, &p.lowShelfFreqLook, &p.lowShelfGainLook, &p.highShelfFreqLook, &p.highShelfGainLook
    };

    const auto count = [&shown] { int n = 0; for (auto* look : shown) n += look->valueBoxShown ? 1 : 0; return n; };
    EXPECT_EQ (count(), 0);

    fake.hold (juce::ModifierKeys::shiftModifier);
    // The value boxes follow the label timer, not the state timer, so that id is called directly.
    p.timerCallback (PluginGUI::labelTimer);
    EXPECT_EQ (count(), 18);

    for (auto* band : p.bandsFromLow())
        EXPECT_FALSE (band->stepFreqLook.valueBoxShown || band->typeLook.valueBoxShown);

    fake.hold (0);
    p.timerCallback (PluginGUI::labelTimer);
    EXPECT_EQ (count(), 0);

    // With the label setting on, they stay.
    processor->setValueInAllPresets (true, labelModeKey, extraTag);
    // Shift is still released, so only the stored setting keeps the boxes shown.
    p.timerCallback (PluginGUI::labelTimer);
    EXPECT_EQ (count(), 18);
}

//==============================================================================
TEST_F (PanelBehaviour, CtrlAltOverASectionTakesItOutUntilAKeyIsReleased)
{
    auto& p = openPanel();
    fake.pointAt (p.mixKnob);

    // One key alone, or both keys away from every section, change nothing.
    for (auto flags : { (int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::altModifier })
    {
        fake.hold (flags);
        tick (p);
        EXPECT_TRUE (allStagesOn());
        EXPECT_TRUE (p.mixKnob.isEnabled());
    }

    fake.hold (ctrlAlt);
    fake.pointer = p.getScreenPosition().toFloat() + juce::Point<float> (2.0f, 300.0f);   // the panel, no control
    tick (p);
    EXPECT_TRUE (allStagesOn());

    fake.pointAt (p.mixKnob);
    tick (p);
    EXPECT_FALSE (processor->isStageEnabled (kv_q735_mix_sldr));
    // A section taken out is drawn at alpha 128/255 and disabled.
    EXPECT_FLOAT_EQ (p.mixKnob.getAlpha(), 128.0f / 255.0f);
    EXPECT_FALSE (p.mixKnob.isEnabled());

    // It stays out while both keys stay down, wherever the pointer goes.
    fake.pointer = {};
    tick (p);
    EXPECT_FALSE (processor->isStageEnabled (kv_q735_mix_sldr));

    // Letting go of Ctrl while Alt stays down brings everything back within one tick.
    fake.hold (juce::ModifierKeys::altModifier);
    tick (p);
    EXPECT_TRUE (allStagesOn());
    EXPECT_FLOAT_EQ (p.mixKnob.getAlpha(), 1.0f);
    EXPECT_TRUE (p.mixKnob.isEnabled());
}

TEST_F (PanelBehaviour, CtrlAltOverABandTakesOutAllItsStages)
{
    auto& p = openPanel();
    fake.hold (ctrlAlt);
    // Pointing at one control of a band takes out all of the band's stages: gain, frequency and
    // stepped frequency.
    fake.pointAt (p.lmb.gainKnob);
    tick (p);

    for (auto* id : { &kv_q735_eq2gain_sldr, &kv_q735_eq2freq_sldr, &kv_q735_eq2stpfreq_sldr })
        EXPECT_FALSE (processor->isStageEnabled (*id)) << *id;

    // The neighbouring band is untouched.
    EXPECT_TRUE (processor->isStageEnabled (kv_q735_eq1gain_sldr));
    EXPECT_FALSE (p.lmb.freqKnob.isEnabled());

    // Its switch neither brightens nor dims it meanwhile.
    set (kv_q735_eq2act_btn, 0.0f);
    tick (p);
    EXPECT_FLOAT_EQ (p.lmb.gainKnob.getAlpha(), 128.0f / 255.0f);
    EXPECT_TRUE (p.lmb.gainLook.lit);

    fake.hold (0);
    tick (p);
    // The first tick after release restores the stages; the switch's effect on the look shows only
    // on the following tick.
    EXPECT_TRUE (allStagesOn());
    tick (p);
    EXPECT_FALSE (p.lmb.gainLook.lit);   // now the switch counts again
}

TEST_F (PanelBehaviour, ClosingTheWindowWithTheKeysHeldLeavesEveryStageOn)
{
    auto& p = openPanel();
    fake.hold (ctrlAlt);

    // Pointing at each of these in turn with the keys held is expected to take out every stage, as
    // the check below requires.
    for (auto* c : std::initializer_list<juce::Component*> { &p.mixKnob, &p.lb.gainKnob, &p.hb.freqKnob, &p.lowPassKnob,
                                                            &p.highPassKnob, &p.tremorKnob, &p.voicingKnob,
                                                            &p.lowShelfFreqKnob, &p.highShelfGainKnob, &p.hmb.gainKnob, &p.lmb.gainKnob })
    {
        fake.pointAt (*c);
        tick (p);
    }

    for (auto& stage : processor->stageEnabled)
        EXPECT_EQ (stage.load(), 0);

    // Closing the editor must restore every stage even though the keys were never released.
    closeEditor();
    EXPECT_TRUE (allStagesOn());
}

TEST_F (PanelBehaviour, CtrlAltActsOnlyInThisWindowWhileThePanelShows)
{
    // The real keys and pointer, as the X server reports them; the keys go up
    // again however the test ends.
    std::optional<TestSupport::HeldKey> ctrl, alt;

    // emplace presses a key through the display server and reset releases it, Alt before Ctrl.
    const auto holdCtrlAlt = [&] { ctrl.emplace (XK_Control_L); alt.emplace (XK_Alt_L); };
    const auto releaseCtrlAlt = [&] { alt.reset(); ctrl.reset(); };

    auto& e = openEditor();
    auto& p = e.panel;
    const auto overMix = p.mixKnob.getScreenBounds().getCentre();
    // Moves the real pointer over our mix knob, presses both keys and runs one tick of our panel.
    const auto holdKeysOverMix = [&]
    {
        TestSupport::pointerTo (overMix);
        holdCtrlAlt();
        tick (p);
    };

    // The about box hides the panel: the keys switch nothing off.
    e.openAboutBox();
    // Waits until the panel is no longer showing.
    TestSupport::pumpUntil ([&] { return ! p.isShowing(); });
    ASSERT_FALSE (p.isShowing());
    holdKeysOverMix();
    EXPECT_TRUE (allStagesOn());
    releaseCtrlAlt();

    // A click near the editor's corner is expected to bring the panel back; the test waits until
    // it shows.
    TestSupport::clickAt (e.getScreenPosition() + juce::Point<int> (4, 4));
    TestSupport::pumpUntil ([&] { return p.isShowing(); });
    ASSERT_TRUE (p.isShowing());

    // A second instance's window lies over ours: only that instance acts.
    {
        // A second processor with its own editor, in a host window placed exactly over ours.
        PluginProcessor other;
        auto* otherEditor = other.createEditorIfNeeded();
        auto otherWindow = std::make_unique<TestSupport::HostWindow> (*otherEditor);
        ASSERT_EQ (otherWindow->getScreenBounds(), window->getScreenBounds());
        // Waits until our window is no longer found at the mix knob's point, so the other window
        // lies on top there.
        TestSupport::pumpUntil ([&] { return ! Platform::findWindowPointAt (p, overMix.toFloat()).has_value(); });

        // The other window's own ticks take its mix out.
        holdKeysOverMix();
        TestSupport::pumpUntil ([&] { return ! other.isStageEnabled (kv_q735_mix_sldr); });
        // Our own tick ran with both keys held over the mix, yet our stages stay on.
        EXPECT_TRUE (allStagesOn());
        EXPECT_FALSE (other.isStageEnabled (kv_q735_mix_sldr));
        releaseCtrlAlt();

        // The other processor is told before its editor is deleted, then its window goes, and the
        // test waits until our window is found at that point again.
        other.editorBeingDeleted (otherEditor);
        delete otherEditor;
        otherWindow.reset();
        TestSupport::pumpUntil ([&] { return Platform::findWindowPointAt (p, overMix.toFloat()).has_value(); });
    }

    // Uncovered again, ours acts.
    holdKeysOverMix();
    // Our tick now takes our mix out; after release one more tick restores it.
    EXPECT_FALSE (processor->isStageEnabled (kv_q735_mix_sldr));
    releaseCtrlAlt();
    tick (p);
    EXPECT_TRUE (allStagesOn());
}

TEST_F (PanelBehaviour, ReadsModifierKeysFromTheDisplayServer)
{
    juce::ModifierKeys held, shift;
    {
        // Each HeldKey holds its key only within its braces, so the third reading sees no key
        // held.
        const TestSupport::HeldKey ctrl (XK_Control_L), alt (XK_Alt_L);
        held = Platform::getHeldModifierKeys();
    }
    {
        const TestSupport::HeldKey shiftKey (XK_Shift_L);
        shift = Platform::getHeldModifierKeys();
    }

    const auto none = Platform::getHeldModifierKeys();

    EXPECT_TRUE (held.isCtrlDown());
    EXPECT_TRUE (held.isAltDown());
    EXPECT_FALSE (held.isShiftDown());
    EXPECT_TRUE (shift.isShiftDown());
    EXPECT_FALSE (shift.isCtrlDown());
    EXPECT_FALSE (none.isAnyModifierKeyDown());
}

//==============================================================================
TEST_F (PanelBehaviour, DrawsSwitchedOffSectionsStepModeAndValueBoxes)
{
    // Set before the editor opens: the low band, low shelf and low-pass start off, Hammer on, and
    // the high-mid band stepped with its frequency at 4200 Hz, which lies between its steps.
    set (kv_q735_eq1act_btn, 0.0f);
    set (kv_q735_lsactv_btn, 0.0f);
    set (kv_q735_lpactv_btn, 0.0f);
    set (kv_q735_hammeractv_btn, 1.0f);
    set (kv_q735_mhbstp_btn, 1.0f);
    set (kv_q735_lbstp_btn, 0.0f);
    set (kv_q735_eq3freq_sldr, 4200.0f);

    auto& e = openEditor();
    auto& p = e.panel;
    fake.install (p);

    // A base size and exactly double it.
    for (auto size : { juce::Point<int> (240, 689), juce::Point<int> (480, 1378) })
    {
        e.setSize (size.x, size.y);
        TestSupport::handlePendingMessages();

        // Ctrl+Alt takes out what the pointer passes over, and Shift shows the value boxes on the
        // label tick.
        fake.hold (ctrlAlt | juce::ModifierKeys::shiftModifier);
        fake.pointAt (p.mixKnob);
        tick (p);
        fake.pointAt (p.tremorKnob);
        tick (p);
        p.timerCallback (PluginGUI::labelTimer);
        TestSupport::handlePendingMessages();

        // The pointer over the stepped slider lights the value box of the
        // frequency knob below it, as if the knob itself were under the pointer
        // (the box is made when the knob is next drawn).
        TestSupport::pointerTo (p.hmb.stepFreqSlider.getScreenBounds().getCentre());
        auto& look = p.hmb.freqLook;
        // Waits until the box exists and has almost fully faded in.
        TestSupport::pumpUntil ([&look] { return look.valueBox != nullptr && look.valueBox->getAlpha() >= 0.99f; });
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        EXPECT_GT (p.hmb.freqLook.valueBox->getAlpha(), 0.5f);

        // The stage checked for the tremor knob, passed over with the keys held, is out.
        EXPECT_FALSE (processor->isStageEnabled (kv_q735_trgain_btn));
        EXPECT_LT (p.lb.gainKnob.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (parameter (kv_q735_eq3freq_sldr), 4200.0f);   // opening the window moves no knob
        EXPECT_TRUE (p.mixLook.valueBoxShown);

        // The screenshot's file name carries the size; only the file's existence is checked.
        const auto file = TestSupport::saveScreenshot (e, "panel-dimmed-" + juce::String (size.x) + "x" + juce::String (size.y));
        EXPECT_TRUE (file.existsAsFile());

        // Releases every key, hides the boxes with a label tick and moves the real pointer away
        // before the undimmed screenshot.
        fake.hold (0);
        tick (p);
        p.timerCallback (PluginGUI::labelTimer);
        TestSupport::pointerTo ({ 1900, 1500 });
        TestSupport::handlePendingMessages();
        TestSupport::saveScreenshot (e, "panel-" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}
