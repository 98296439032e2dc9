// The main panel as the window shows it: its controls, where they sit at
// several sizes, and how it is put together.
#include "EditorFixture.h"
#include "LookTestSupport.h"

namespace
{
    using MainPanel = EditorFixture;
    using TestSupport::childrenOfType;

    // Pairs a control with the rectangle it should take up in the artwork's own pixels.
    struct Placement
    {
        juce::Component* component;
        juce::Rectangle<int> design;   // artwork pixels (480 x 1378)
    };

    // Lists 26 single controls, then nine entries for each of the four bands. That gives 26 + 36 =
    // 62 entries, which is the count the placement test asserts.
    std::vector<Placement> designPlacements (PluginGUI& p)
    {
        std::vector<Placement> list {
            { &p.presetBar, { 0, 5, 400, 38 } },
            { &p.meter, { 50, 685, 70, 105 } },
            { &p.mixKnob, { 408, 68, 70, 70 } },
            { &p.lowPassSwitch, { 101, 136, 65, 38 } },
            { &p.lowPassKnob, { 76, 164, 119, 194 } },
            { &p.voicingKnob, { 35, 405, 100, 125 } },
            { &p.outputGainKnob, { 35, 543, 100, 125 } },
            { &p.meterModeInButton, { 50, 731, 69, 53 } },
            { &p.meterModeOutButton, { 50, 667, 69, 53 } },
            { &p.highPassSwitch, { 85, 810, 65, 38 } },
            { &p.highPassKnob, { 43, 838, 124, 236 } },
            { &p.tremorKnob, { 128, 1041, 214, 135 } },
            { &p.lowShelfSwitch, { 43, 1132, 63, 38 } },
            { &p.lowShelfGainKnob, { 14, 1160, 109, 161 } },
            { &p.lowShelfFreqKnob, { 106, 1179, 105, 140 } },
            { &p.highShelfFreqKnob, { 269, 1179, 104, 140 } },
            { &p.highShelfSwitch, { 376, 1133, 63, 38 } },
            { &p.highShelfGainKnob, { 357, 1160, 109, 161 } },
            { &p.bypassButton, { 7, 1334, 45, 38 } },
            { &p.polarityButton, { 56, 1334, 45, 38 } },
            { &p.oversamplingButton, { 105, 1334, 45, 38 } },
            { &p.hammerSwitch, { 154, 1334, 45, 38 } },
            { &p.dualMonoButton, { 203, 1334, 45, 38 } },
            { &p.abSwitchButton, { 255, 1334, 80, 38 } },
            { &p.copyStateButton, { 340, 1334, 56, 38 } },
            { &p.storeSizeButton, { 410, 1334, 79, 38 } },
        };

        // Switch, gain, frequency (the stepped slider too), type knob, step button,
        // band-type buttons.
        const struct { PluginGUI::Band* band; int r[8][4]; } bands[] = {
            { &p.hb,  { { 174, 130, 120, 54 }, { 284, 165, 119, 194 }, { 175, 187, 129, 160 }, { 278, 133, 120, 42 },
                        { 376, 235, 45, 45 }, { 278, 133, 45, 42 }, { 323, 133, 38, 42 }, { 360, 133, 38, 42 } } },
            { &p.hmb, { { 168, 341, 120, 54 }, { 292, 381, 121, 203 }, { 168, 398, 143, 176 }, { 282, 346, 120, 42 },
                        { 384, 452, 45, 45 }, { 282, 346, 45, 42 }, { 327, 346, 38, 42 }, { 364, 346, 38, 42 } } },
            { &p.lmb, { { 165, 564, 120, 54 }, { 303, 605, 119, 214 }, { 162, 623, 155, 192 }, { 288, 569, 120, 42 },
                        { 396, 683, 45, 45 }, { 288, 569, 45, 42 }, { 333, 569, 38, 42 }, { 370, 569, 38, 42 } } },
            { &p.lb,  { { 178, 803, 120, 54 }, { 312, 843, 124, 236 }, { 151, 861, 177, 219 }, { 293, 808, 120, 42 },
                        { 410, 931, 45, 45 }, { 293, 808, 45, 42 }, { 338, 808, 38, 42 }, { 374, 808, 38, 42 } } },
        };

        // Each band row gives eight rectangles in the order of the controls below. The type knob's
        // rectangle (r[3]) and the first type button's rectangle (r[5]) share the same corner.
        for (auto& b : bands)
        {
            juce::Component* const controls[] = { &b.band->switchButton, &b.band->gainKnob, &b.band->freqKnob, &b.band->typeKnob,
                                                  &b.band->stepButton, &b.band->typeButtons[0], &b.band->typeButtons[1], &b.band->typeButtons[2] };

            for (int i = 0; i < 8; ++i)
                list.push_back ({ controls[i], { b.r[i][0], b.r[i][1], b.r[i][2], b.r[i][3] } });

            // The stepped frequency slider reuses the frequency knob's rectangle, r[2], so it must
            // lie exactly over that knob at every size.
            list.push_back ({ &b.band->stepFreqSlider, { b.r[2][0], b.r[2][1], b.r[2][2], b.r[2][3] } });
        }

        return list;
    }

    // Artwork pixels to panel pixels: half, scaled to the size, truncated.
    juce::Rectangle<int> scaled (juce::Rectangle<int> r, int width, int height)
    {
        // Width and height are scaled on their own rather than from the right edge. Take the LB
        // frequency knob (151, 861, 177, 219) at 240 x 689: it becomes 75.5 -> 75, 430.5 -> 430,
        // 88.5 -> 88 and 109.5 -> 109, the figures checked further down. At 300 x 861 it becomes
        // (94, 537, 110, 136).
        const auto sx = [width] (int v) { return (int) (((float) v * 0.5f) * (float) width / 240.0f); };
        const auto sy = [height] (int v) { return (int) (((float) v * 0.5f) * (float) height / 689.0f); };
        return { sx (r.getX()), sy (r.getY()), sx (r.getWidth()), sy (r.getHeight()) };
    }
}

//==============================================================================
TEST_F (MainPanel, PlacesEveryControlFromTheArtworkAtAnySize)
{
    auto& e = openEditor();
    auto& p = e.panel;
    const auto placements = designPlacements (p);
    ASSERT_EQ (placements.size(), (size_t) (26 + 34 + 2));

    // Sizes checked: the design size, double size and an in-between size. The in-between height is
    // scaled on its own, so the proportions are not quite kept.
    for (auto size : { juce::Point<int> (240, 689), juce::Point<int> (480, 1378), juce::Point<int> (300, 861) })
    {
        e.setSize (size.x, size.y);
        // Pending messages are handled before bounds are read, so any layout queued by setSize has
        // run.
        TestSupport::handlePendingMessages();
        ASSERT_EQ (p.getWidth(), size.x);

        for (auto& placement : placements)
        {
            SCOPED_TRACE (juce::String (size.x) + " " + placement.component->getName() + " " + placement.design.toString());
            // At 480 x 1378 the expected bounds are the artwork figures themselves.
            const auto expected = size.x == 480 ? placement.design : scaled (placement.design, size.x, size.y);
            EXPECT_EQ (placement.component->getBounds(), expected);
        }

        for (auto* band : p.bandsFromLow())
            EXPECT_EQ (band->freqKnob.getBounds(), band->stepFreqSlider.getBounds());

        // The meter's 70 px artwork width gives 35 at 240, 70 at 480 and 70 * 0.5 * 300 / 240 =
        // 43.75 -> 43 at 300.
        EXPECT_EQ (p.meter.getWidth(), size.x == 240 ? 35 : size.x == 480 ? 70 : 43);
        // The LB frequency knob's drag sensitivity stays at 218 at all three sizes, although its
        // height changes.
        EXPECT_EQ (p.lb.freqKnob.getMouseDragSensitivity(), 218);
    }

    // Figures worked out by hand.
    e.setSize (240, 689);
    TestSupport::handlePendingMessages();
    EXPECT_EQ (p.lb.freqKnob.getBounds(), juce::Rectangle<int> (75, 430, 88, 109));
    // The store-size button (410, 1334, 79, 38) becomes (205, 667, 39, 19). Its right edge at 244
    // passes the 240 px panel, which the check below confirms.
    EXPECT_EQ (p.storeSizeButton.getBounds(), juce::Rectangle<int> (205, 667, 39, 19));
    // The preset bar's y of 5 halves to 2.5 and is truncated to 2.
    EXPECT_EQ (p.presetBar.getBounds(), juce::Rectangle<int> (0, 2, 200, 19));
    EXPECT_EQ (p.meter.getBounds().getWidth(), 35);
    EXPECT_EQ (p.meter.getBounds().getHeight(), 52);
    EXPECT_GT (p.storeSizeButton.getRight(), p.getWidth());

    e.setSize (300, 861);
    TestSupport::handlePendingMessages();
    EXPECT_EQ (p.lb.freqKnob.getBounds(), juce::Rectangle<int> (94, 537, 110, 136));
}

TEST_F (MainPanel, HasItsControlsNamedAndAttachedInOrder)
{
    // The panel is built straight on the processor, with no window or editor around it.
    PluginGUI p (*processor);

    const auto sliders = childrenOfType<MSlider> (p);
    const auto buttons = childrenOfType<MToggleButton> (p);
    EXPECT_EQ (sliders.size(), 26);
    EXPECT_EQ (buttons.size(), 34);

    // Every slider is named after a parameter in the tree, except the stepped frequency sliders,
    // whose names contain "stpfreq".
    for (auto* slider : sliders)
        EXPECT_TRUE (processor->parameterTree.getParameter (slider->getName()) != nullptr
                     || slider->getName().contains ("stpfreq")) << slider->getName();

    juce::StringArray namedButtons;

    // Only buttons with a non-empty name are collected. Exactly three are expected, in child
    // order.
    for (auto* button : buttons)
        if (button->getName().isNotEmpty())
            namedButtons.add (button->getName());

    EXPECT_EQ (namedButtons, juce::StringArray (kv_q735_bypass_btn, kv_q735_pol_btn, kv_q735_os_btn));

    // The attachments must appear in exactly this order, because StringArray equality compares
    // element by element.
    const juce::StringArray expectedIds {
        kv_q735_bypass_btn, kv_q735_pol_btn, kv_q735_os_btn, kv_q735_eq1act_btn, kv_q735_eq2act_btn, kv_q735_eq3act_btn,
        kv_q735_eq4act_btn, kv_q735_lbstp_btn, kv_q735_lmbstp_btn, kv_q735_mhbstp_btn, kv_q735_hbstp_btn,
        kv_q735_eq1freq_sldr, kv_q735_eq2freq_sldr, kv_q735_eq3freq_sldr, kv_q735_eq4freq_sldr,
        kv_q735_eq1gain_sldr, kv_q735_eq2gain_sldr, kv_q735_eq3gain_sldr, kv_q735_eq4gain_sldr, kv_q735_voicing_sldr,
        kv_q735_hammeractv_btn, kv_q735_hpactv_btn, kv_q735_hpf_sldr, kv_q735_lpactv_btn, kv_q735_lpf_btn,
        kv_q735_trgain_btn, kv_q735_outgain_btn, kv_q735_lbtype_sldr, kv_q735_lmbtype_sldr, kv_q735_mhbtype_sldr,
        kv_q735_hbtype_sldr, kv_q735_lsactv_btn, kv_q735_lsfreq_sldr, kv_q735_lsfgain_sldr, kv_q735_hsactv_btn,
        kv_q735_hsfreq_sldr, kv_q735_lsgain_sldr, kv_q735_mix_sldr, kv_q735_dualmono_btn
    };

    juce::StringArray ids;
    int buttonAttachments = 0;

    for (auto* a : p.attachments)
    {
        ids.add (a->parameterId);
        buttonAttachments += a->button != nullptr ? 1 : 0;
        // Each attachment holds exactly one of a button or a slider, never both and never neither.
        EXPECT_NE ((a->button != nullptr), (a->slider != nullptr));
    }

    EXPECT_EQ (ids, expectedIds);
    EXPECT_EQ (buttonAttachments, 17);

    // An attached control follows its parameter.
    set (kv_q735_mix_sldr, 37.0f);
    // The knob is checked right after the parameter is set, with no message pumping in between.
    EXPECT_NEAR (p.mixKnob.getValue(), 37.0, 1.0e-3);
}

TEST_F (MainPanel, GivesEachKnobTheHitAreaOfItsLook)
{
    PluginGUI p (*processor);

    // Each case gives a look index, hit mode, outline kind, circle centre Y, radius fraction, and
    // the drag distance as a multiple of the slider's height.
    struct Case { int look, hitMode, outlineKind; float centreY, radius; int dragHeights; };
    // Each look index appears only once in this table, so a slider matches at most one case.
    const Case cases[] = {
        { 1, MSlider::circleHit, 0, 0.816f, 1.0f, 2 }, { 2, MSlider::circleHit, 0, 0.816f, 1.0f, 2 },
        { 3, MSlider::circleHit, 0, 0.816f, 1.0f, 2 }, { 4, MSlider::circleHit, 0, 0.816f, 1.0f, 2 },
        { 15, MSlider::circleHit, 0, 0.8f, 1.0f, 2 },  { 17, MSlider::circleHit, 0, 0.8f, 1.0f, 2 },
        { 9, MSlider::circleHit, 0, 0.816f, 0.8f, 3 }, { 13, MSlider::circleHit, 0, 0.816f, 0.8f, 3 },
        { 19, MSlider::circleHit, 0, 0.5f, 0.6f, 3 },
        { 5, MSlider::outlineHit, 1, 1.0f, 1.0f, 1 }, { 6, MSlider::outlineHit, 1, 1.0f, 1.0f, 1 },
        { 7, MSlider::outlineHit, 1, 1.0f, 1.0f, 1 }, { 8, MSlider::outlineHit, 1, 1.0f, 1.0f, 1 },
        { 18, MSlider::outlineHit, 1, 1.0f, 1.0f, 1 }, { 10, MSlider::outlineHit, 0, 1.0f, 1.0f, 1 },
        { 11, MSlider::outlineHit, 0, 1.0f, 1.0f, 1 }, { 16, MSlider::outlineHit, 0, 1.0f, 1.0f, 1 },
        { 12, MSlider::outlineHit, 2, 1.0f, 1.0f, 1 },
        { 14, MSlider::wholeBounds, 0, 1.0f, 1.0f, 1 },
        { 0, MSlider::circleHit, 0, 0.816f, 1.0f, 2 },   // the stepped sliders
    };

    int checked = 0;

    for (auto* slider : childrenOfType<MSlider> (p))
    {
        auto* look = dynamic_cast<LAFs::SliderLAF*> (&slider->getLookAndFeel());
        ASSERT_NE (look, nullptr);

        for (auto& c : cases)
        {
            // A slider is checked against the case for its look. Reaching 26 at the end means
            // every slider's look is in the table.
            if (c.look != look->index)
                continue;

            SCOPED_TRACE (slider->getName());
            EXPECT_EQ (slider->hitMode, c.hitMode);
            // The drag sensitivity is the height times dragHeights: a 109 px knob with 2 gives
            // 218, and with 3 it would give 327.
            EXPECT_EQ (slider->getMouseDragSensitivity(), (int) ((float) slider->getHeight() * (float) c.dragHeights));

            // Centre and radius are checked only for circle hits, and the outline kind only for
            // outline hits. Whole-bounds knobs have nothing more to check.
            if (c.hitMode == MSlider::circleHit)
            {
                EXPECT_FLOAT_EQ (slider->circleCentreY, c.centreY);
                EXPECT_FLOAT_EQ (slider->radiusFraction, c.radius);
            }
            else if (c.hitMode == MSlider::outlineHit)
            {
                EXPECT_EQ (slider->outlineKind, c.outlineKind);
            }

            ++checked;
        }
    }

    EXPECT_EQ (checked, 26);

    // These areas are given in 0 to 1 figures. For example, the bypass button's (0, 0, 1, 1)
    // covers its whole unit square.
    EXPECT_EQ (p.mixKnob.valueBoxArea, juce::Rectangle<float> (0.0f, 0.5f, 1.0f, 0.5f));
    EXPECT_EQ (p.tremorKnob.valueBoxArea, juce::Rectangle<float> (0.25f, 0.6f, 0.5f, 0.3f));
    EXPECT_EQ (p.lb.gainKnob.valueBoxArea, juce::Rectangle<float> (0.1f, 0.8f, 0.8f, 0.2f));
    EXPECT_EQ (p.hb.switchButton.hitArea, juce::Rectangle<float> (0.1f, 0.2f, 0.7f, 0.6f));
    EXPECT_EQ (p.hmb.switchButton.hitArea, juce::Rectangle<float> (0.1f, 0.2f, 0.83f, 0.6f));
    EXPECT_EQ (p.bypassButton.hitArea, juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    // The band-type look and the stepped frequency look never show a value box.
    EXPECT_FALSE (p.hb.typeLook.valueBoxShown);
    EXPECT_FALSE (p.hb.stepFreqLook.valueBoxShown);
}

TEST_F (MainPanel, DimsOnlyTheBandTypeButtonsWhenBuilt)
{
    PluginGUI p (*processor);
    int dimmed = 0;

    // Only direct children of the panel are looked at.
    for (auto* child : p.getChildren())
    {
        if (child->getAlpha() < 1.0f)
        {
            ++dimmed;
            EXPECT_FLOAT_EQ (child->getAlpha(), 128.0f / 255.0f);
            EXPECT_EQ (&dynamic_cast<juce::Button*> (child)->getLookAndFeel(), &p.bandTypeLook);
        }
    }

    // Twelve children are dimmed to alpha 128/255, which matches four bands with three type
    // buttons each. All of them use the shared band-type look.
    EXPECT_EQ (dimmed, 12);

    for (auto* band : p.bandsFromLow())
    {
        // The stepped slider runs from its minimum to steps.size() - 1 in whole steps, so each
        // position lands on one entry of the band's steps.
        EXPECT_EQ (band->stepFreqSlider.getMaximum(), (double) (band->steps.size() - 1));
        EXPECT_EQ (band->stepFreqSlider.getInterval(), 1.0);
    }
}

TEST_F (MainPanel, StartsInTheStoredMeterMode)
{
    struct Case { juce::var stored; bool peak; int displayMode; };
    // A stored 1 turns both meter-mode buttons on and shows mode 0. A stored 0, or no stored
    // value, leaves them off and shows mode 1.
    const Case cases[] = { { 1, true, 0 }, { 0, false, 1 }, { juce::var(), false, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        // A fresh processor is made for each case, so a value stored in an earlier case cannot
        // carry over into the next one.
        processor = std::make_unique<PluginProcessor>();

        if (! c.stored.isVoid())
            processor->setTreeValue (c.stored, ioMeterModeKey, extraTag);

        PluginGUI p (*processor);
        EXPECT_EQ (p.meterModeInButton.getToggleState(), c.peak);
        EXPECT_EQ (p.meterModeOutButton.getToggleState(), c.peak);
        EXPECT_EQ (p.meter.displayMode, c.displayMode);
        EXPECT_TRUE (p.meter.isVisible());
    }
}

TEST_F (MainPanel, ShowsTheActiveComparisonSlot)
{
    const auto copyPictures = [] (PluginGUI& p)
    {
        // Returns 1 when the copy look's off picture is frame 2, 0 when it is frame 0, and -1 when
        // it is neither.
        auto expected = p.copyStateLook.frames;
        return LookTest::samePixels (p.copyStateLook.offImage, expected[2]) ? 1
             : LookTest::samePixels (p.copyStateLook.offImage, expected[0]) ? 0 : -1;
    };

    {
        // Built inside a block, so this panel is destroyed before the second one is built on the
        // same processor.
        PluginGUI p (*processor);
        EXPECT_FALSE (p.abSwitchButton.getToggleState());
        EXPECT_EQ (copyPictures (p), 0);
    }

    // With slot 1 active, the A/B switch starts on and the copy look swaps to its second picture.
    processor->activeStateSlot = 1;
    PluginGUI p (*processor);
    EXPECT_TRUE (p.abSwitchButton.getToggleState());
    EXPECT_EQ (copyPictures (p), 1);
}
