// The knob look: which frame it draws and where, the value box's place, font and
// colours, its fades (ticked by hand), finer dragging, and the text editor's paint.
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "LookTestSupport.h"

namespace
{
    // The LB frequency knob at the panel's design size.
    const juce::Rectangle<int> lbFrequencyKnob { 0, 0, 88, 109 };

    // Draws one position through the look and the same frame of a separately cut strip.
    struct FrameCheck
    {
        // Index into the look table, given both to the rig and to SliderLAF.
        int index;
        // The strip, cut separately into frames, to compare with what the look draws.
        juce::Array<juce::Image> frames;
        // Slider position from 0 to 1, passed to drawRotarySlider.
        float position;
        // The frame this position must pick.
        int expectedFrame;
    };

    // Clears the global modifier keys when the scope ends, so the last case cannot leave Ctrl or a
    // mouse button held for later tests.
    struct ModifierReset
    {
        ~ModifierReset() { juce::ModifierKeys::currentModifiers = {}; }
    };

    // A knob that remembers how its last drag moved it.
    struct DragRecordingKnob : MSlider
    {
        using MSlider::MSlider;

        // Records the drag mode the slider passes in while dragging, then leaves the snapping
        // itself to MSlider.
        double snapValue (double attempted, DragMode mode) override
        {
            lastDragMode = mode;
            return MSlider::snapValue (attempted, mode);
        }

        // Stays notDragging until a drag first reaches snapValue.
        DragMode lastDragMode = notDragging;
    };

    // Counts the repaints the text editor asks for.
    struct RepaintCounter : juce::CachedComponentImage
    {
        // Draws nothing: only how often the editor asks for a repaint matters here.
        void paint (juce::Graphics&) override {}
        // Each full or partial invalidation counts once.
        bool invalidateAll() override { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}

        int count = 0;
    };

    // Calls the look's timer callback directly, so fades advance without a message loop or any
    // real time passing.
    void tick (LAFs::SliderLAF& look, int timer, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            look.timerCallback (timer);
    }

    // Ticks a running timer until it stops; returns the ticks taken (at most the limit).
    int tickUntilStopped (LAFs::SliderLAF& look, int timer, int limit = 100)
    {
        int ticks = 0;

        // The limit ends the loop when a timer never stops itself, as happens when there is no
        // value box.
        while (look.isTimerRunning (timer) && ticks < limit)
        {
            look.timerCallback (timer);
            ++ticks;
        }

        return ticks;
    }
}

TEST (SliderLAFTest, PositionPicksTheFrameWithHalvesRoundedUp)
{
    // The frame is position × (frames − 1), with halves rounded up: 0.5 × 160 = 80, 0.5 × 91 =
    // 45.5 gives 46, and 0.5 × 81 = 40.5 gives 41. Positions 0 and 1 pick the first and last
    // frames.
    const FrameCheck cases[] = {
        { 1, LookTest::embeddedFrames (BinaryData::KNB_LB_freq_png, BinaryData::KNB_LB_freq_pngSize, 161), 0.0f, 0 },
        { 1, LookTest::embeddedFrames (BinaryData::KNB_LB_freq_png, BinaryData::KNB_LB_freq_pngSize, 161), 0.5f, 80 },
        { 1, LookTest::embeddedFrames (BinaryData::KNB_LB_freq_png, BinaryData::KNB_LB_freq_pngSize, 161), 1.0f, 160 },
        { 5, LookTest::embeddedFrames (BinaryData::SL_LB_gain_L_png, BinaryData::SL_LB_gain_L_pngSize, 92), 0.0f, 0 },
        { 5, LookTest::embeddedFrames (BinaryData::SL_LB_gain_L_png, BinaryData::SL_LB_gain_L_pngSize, 92), 0.5f, 46 },
        { 5, LookTest::embeddedFrames (BinaryData::SL_LB_gain_L_png, BinaryData::SL_LB_gain_L_pngSize, 92), 1.0f, 91 },
        { 6, LookTest::embeddedFrames (BinaryData::SL_LMB_gain_L_png, BinaryData::SL_LMB_gain_L_pngSize, 82), 0.0f, 0 },
        { 6, LookTest::embeddedFrames (BinaryData::SL_LMB_gain_L_png, BinaryData::SL_LMB_gain_L_pngSize, 82), 0.5f, 41 },
        { 6, LookTest::embeddedFrames (BinaryData::SL_LMB_gain_L_png, BinaryData::SL_LMB_gain_L_pngSize, 82), 1.0f, 81 },
    };

    for (const auto& c : cases)
    {
        // The image is exactly one frame in size, so the look draws each frame at its own size.
        const auto frameSize = c.frames.getReference (0).getBounds();
        LookTest::KnobRig<> rig (c.index, frameSize);
        rig.attach();

        juce::Image image (juce::Image::ARGB, frameSize.getWidth(), frameSize.getHeight(), true);
        {
            juce::Graphics g (image);
            rig.look.drawRotarySlider (g, 0, 0, frameSize.getWidth(), frameSize.getHeight(), c.position, 0.0f, 1.0f, rig.knob);
        }

        // Renders a frame into the area the look chose, for a pixel comparison with what the look
        // drew.
        const auto expect = [&] (int frame) { return LookTest::drawn (c.frames[frame], rig.look.drawArea, frameSize.getWidth(), frameSize.getHeight()); };
        const auto what = "look " + std::to_string (c.index) + " at " + std::to_string (c.position);

        EXPECT_TRUE (LookTest::samePixels (image, expect (c.expectedFrame))) << what;

        // The neighbours look different, so the comparison tells frames apart.
        for (const auto neighbour : { c.expectedFrame - 1, c.expectedFrame + 1 })
        {
            // The first and last frames have only one neighbour.
            if (! juce::isPositiveAndBelow (neighbour, c.frames.size()))
                continue;

            EXPECT_FALSE (LookTest::samePixels (image, expect (neighbour))) << what << ", frame " << neighbour;
        }
    }
}

TEST (SliderLAFTest, BandTypeKnobShowsItsValueAsFrame)
{
    const auto frames = LookTest::embeddedFrames (BinaryData::PCT_mode_png, BinaryData::PCT_mode_pngSize, 3);
    LookTest::KnobRig<> rig (14, { 0, 0, 120, 42 });
    rig.look.setValueBoxShown (false);
    // A range of 0 to 2 in steps of 1 makes each value an index into the three frames.
    rig.knob.setRange (0.0, 2.0, 1.0);
    rig.setSizes();

    for (int value = 0; value < 3; ++value)
    {
        rig.knob.setValue (value, juce::dontSendNotification);
        const auto image = rig.paint();

        // Only the frame equal to the value may match.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ (LookTest::samePixels (image, LookTest::drawn (frames[frame], { 0.0f, 0.0f, 120.0f, 42.0f }, 120, 42)), frame == value)
                << "value " << value << ", frame " << frame;
    }
}

TEST (SliderLAFTest, FrameKeepsItsAspectAroundTheCentre)
{
    LookTest::KnobRig<> rig (1, { 0, 0, 200, 200 });
    rig.look.setSizes (200.0f, 200.0f, 177.0f, 0.0f, 100.0f, 100.0f);
    rig.paint();

    // The frame is centred horizontally: (200 − 177) / 2 = 11.5. Its height follows the frame's
    // own aspect, not the knob's.
    EXPECT_FLOAT_EQ (rig.look.drawArea.getX(), 11.5f);
    EXPECT_FLOAT_EQ (rig.look.drawArea.getY(), -9.0f);
    EXPECT_FLOAT_EQ (rig.look.drawArea.getWidth(), 177.0f);
    EXPECT_FLOAT_EQ (rig.look.drawArea.getHeight(), 178.0f);
}

TEST (SliderLAFTest, NothingIsDrawnWithoutSizesOrPicture)
{
    // Before the panel gives sizes; look 0, which has no picture; and a look index
    // outside the table, whose empty frames must not be measured.
    for (const auto index : { 1, 0, 25 })
    {
        LookTest::KnobRig<> rig (index, { 0, 0, 120, 120 });

        // Look 1 is left without sizes, while the other two get them, so for those only the
        // missing picture or frames can keep the knob blank.
        if (index != 1)
            rig.setSizes();

        rig.knob.setValue (0.5);
        EXPECT_TRUE (LookTest::isBlank (rig.paint())) << "look " << index;
        EXPECT_TRUE (rig.look.drawArea.isEmpty()) << "look " << index;
    }

    LookTest::KnobRig<> empty (0, { 0, 0, 120, 120 });
    empty.setSizes();
    empty.paint();
    EXPECT_EQ (empty.look.frames.size(), 100) << "look 0 keeps its hundred empty frames";
    EXPECT_FALSE (empty.look.frames.getFirst().isValid());
    EXPECT_TRUE (empty.knob.hitTest (60, 60)) << "and its knob still takes the mouse";
}

TEST (SliderLAFTest, DimmedStripIsDrawnWhenNotLit)
{
    const auto litFrames = LookTest::embeddedFrames (BinaryData::SL_LB_gain_L_png, BinaryData::SL_LB_gain_L_pngSize, 92);
    const auto dimFrames = LookTest::embeddedFrames (BinaryData::SL_LB_gain_D_png, BinaryData::SL_LB_gain_D_pngSize, 92);
    LookTest::KnobRig<> rig (5, { 0, 0, 124, 236 });
    rig.look.setValueBoxShown (false);
    rig.setSizes();
    // At the maximum the last frame, 91, is drawn.
    rig.knob.setValue (rig.knob.getMaximum());

    const auto full = [] (const juce::Image& frame) { return LookTest::drawn (frame, { 0.0f, 0.0f, 124.0f, 236.0f }, 124, 236); };

    EXPECT_TRUE (LookTest::samePixels (rig.paint(), full (litFrames[91])));
    // Unlit switches to the dimmed strip at the same frame, and lighting it again switches back.
    rig.look.setLit (false);
    EXPECT_TRUE (LookTest::samePixels (rig.paint(), full (dimFrames[91])));
    rig.look.setLit (true);
    EXPECT_TRUE (LookTest::samePixels (rig.paint(), full (litFrames[91])));

    // A look with a single strip reloads the same one.
    LookTest::KnobRig<> knob (9, { 0, 0, 100, 74 });
    // Even unlit, this look still has its 121 valid frames.
    knob.look.setLit (false);
    EXPECT_EQ (knob.look.frames.size(), 121);
    EXPECT_TRUE (knob.look.frames.getFirst().isValid());
}

TEST (SliderLAFTest, ValueBoxSitsUnderTheKnob)
{
    struct Case { int index, width, height, x, y; };

    // Knob sizes of the panel at its design size; the box is 48 x 17 at
    // x = width / 2 - 24 and y = (int) (height - 689 k) - 8.
    const Case cases[] = {
        { 1,  88, 109, 20,  92 },   // k 0.0125
        { 5,  62, 118,  7,  99 },   // k 0.015
        { 8,  59,  97,  5,  78 },
        { 10, 62, 118,  7,  99 },
        { 11, 59,  97,  5,  78 },
        { 12, 107, 67, 29,  45 },   // k 0.02
        { 19, 35,  35, -7,  18 },
    };

    for (const auto& c : cases)
    {
        // Worked for look 1: x = 88 / 2 − 24 = 20, and y = (int) (109 − 689 × 0.0125) − 8 = 100 −
        // 8 = 92. Width / 2 is integer division, so 35 gives −7. The bounds are relative to the
        // knob, the box's parent, whatever the knob's own position.
        LookTest::KnobRig<> rig (c.index, { 10, 10, c.width, c.height });
        rig.attach();

        ASSERT_NE (rig.look.valueBox, nullptr) << "look " << c.index;
        EXPECT_EQ (rig.look.valueBox->getBounds(), juce::Rectangle<int> (c.x, c.y, 48, 17)) << "look " << c.index;
        EXPECT_EQ (rig.look.valueBox->getParentComponent(), &rig.knob);
    }
}

TEST (SliderLAFTest, ValueBoxFontAndColours)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    rig.attach();

    auto* box = rig.look.valueBox.getComponent();
    ASSERT_NE (box, nullptr);

    // The font is 15.158 high at the design size, squeezed to 80% width, and centred.
    EXPECT_NEAR (box->getFont().getHeight(), 15.158f, 1.0e-3f);
    EXPECT_FLOAT_EQ (box->getFont().getHorizontalScale(), 0.8f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (box->findColour (juce::Label::textWhenEditingColourId), juce::Colour (0xffffffff));
    // The background is translucent black normally and opaque black while typing; the outline is
    // fully transparent.
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colour (0xa6000000));
    EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff000000));
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (box->getAlpha(), 0.0f) << "hidden until the pointer comes";
}

TEST (SliderLAFTest, ValueBoxFadesInAndOut)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    auto* box = rig.attach();
    ASSERT_NE (box, nullptr);

    rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    // The fade-in runs at 25 ms intervals.
    EXPECT_EQ (rig.look.getTimerInterval (LAFs::SliderLAF::fadeInTimer), 25);

    tick (rig.look, LAFs::SliderLAF::fadeInTimer);
    // One tick in, the box is not yet clickable, because it was invisible when the fade began.
    EXPECT_FALSE (box->isEditableOnSingleClick()) << "not clickable while it was invisible";
    // Each fade-in tick raises alpha by 0.2 (see SwitchingTheBoxOffAndOnMidFade), so five ticks in
    // all reach full opacity.
    EXPECT_LE (tickUntilStopped (rig.look, LAFs::SliderLAF::fadeInTimer), 4) << "in within 5 ticks";
    EXPECT_EQ (box->getAlpha(), 1.0f);

    rig.look.mouseExit (LookTest::mouseEvent (rig.knob, { 200.0f, 200.0f }));
    // Leaving starts a 50 ms watch, not a fade. Its first tick makes the box clickable, stops the
    // watch and starts the 50 ms fade-out.
    EXPECT_EQ (rig.look.getTimerInterval (LAFs::SliderLAF::leaveWatchTimer), 50);
    tick (rig.look, LAFs::SliderLAF::leaveWatchTimer);
    EXPECT_TRUE (box->isEditableOnSingleClick());
    EXPECT_FALSE (rig.look.isTimerRunning (LAFs::SliderLAF::leaveWatchTimer));
    EXPECT_EQ (rig.look.getTimerInterval (LAFs::SliderLAF::fadeOutTimer), 50);

    EXPECT_LE (tickUntilStopped (rig.look, LAFs::SliderLAF::fadeOutTimer), 10) << "out within 10 ticks";
    EXPECT_EQ (box->getAlpha(), 0.0f);

    // A move while nothing fades in starts the fade again; during a fade-in it does not restart it.
    rig.look.mouseMove (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    // The move alone, without a new enter, starts the fade-in once the box has faded out.
    EXPECT_TRUE (rig.look.isTimerRunning (LAFs::SliderLAF::fadeInTimer));
}

TEST (SliderLAFTest, OpenEditorHoldsTheBoxAndAFinishedFadeDiscardsTyping)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    rig.knob.setRange (0.0, 10.0, 0.01);
    rig.knob.setValue (2.0);
    auto* box = rig.attach();
    ASSERT_NE (box, nullptr);

    rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    tickUntilStopped (rig.look, LAFs::SliderLAF::fadeInTimer);

    box->showEditor();
    ASSERT_TRUE (box->isBeingEdited());
    rig.look.mouseExit (LookTest::mouseEvent (rig.knob, { 200.0f, 200.0f }));
    // While the editor is open, twenty watch ticks never start the fade-out, and the box stays
    // fully visible.
    tick (rig.look, LAFs::SliderLAF::leaveWatchTimer, 20);
    EXPECT_FALSE (rig.look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer)) << "held while a value is typed";
    EXPECT_EQ (box->getAlpha(), 1.0f);

    // hideEditor(true) discards the editor's text. The next watch tick then hands over to the
    // fade-out.
    box->hideEditor (true);
    tick (rig.look, LAFs::SliderLAF::leaveWatchTimer);
    EXPECT_TRUE (rig.look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer)) << "released at the next tick after it closed";

    // The user opens the box again in mid-fade and types; the fade runs out.
    tick (rig.look, LAFs::SliderLAF::fadeOutTimer, 3);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText ("7.5", false);
    // The finished fade closes the editor without committing it, so 7.5 never reaches the knob.
    tickUntilStopped (rig.look, LAFs::SliderLAF::fadeOutTimer);

    EXPECT_FALSE (box->isBeingEdited());
    EXPECT_DOUBLE_EQ (rig.knob.getValue(), 2.0) << "the typed text is dropped";
}

TEST (SliderLAFTest, SwitchingTheBoxOffAndOnMidFade)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    rig.attach();

    rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    tick (rig.look, LAFs::SliderLAF::fadeInTimer, 2);

    rig.look.setValueBoxShown (false);
    // valueBox goes null once the knob has deleted the label. The fade ticks that follow must cope
    // with having no box.
    EXPECT_EQ (rig.look.valueBox, nullptr) << "the knob deleted its label";
    EXPECT_EQ (rig.knob.getNumChildComponents(), 0);
    tick (rig.look, LAFs::SliderLAF::fadeInTimer, 3);
    tick (rig.look, LAFs::SliderLAF::fadeOutTimer, 3);

    rig.look.setValueBoxShown (true);
    auto* box = rig.look.valueBox.getComponent();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &rig.knob);

    rig.paint();
    EXPECT_EQ (box->getAlpha(), 0.0f);
    // The fade-in left over from before is stopped, and the new box starts hidden.
    EXPECT_FALSE (rig.look.isTimerRunning (LAFs::SliderLAF::fadeInTimer)) << "re-attaching stops the fades";

    rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    tick (rig.look, LAFs::SliderLAF::fadeInTimer, 2);
    // Two ticks of 0.2 give 0.4, with a tolerance of one step of 8-bit alpha.
    EXPECT_NEAR (box->getAlpha(), 0.4f, 1.0f / 255.0f) << "the ticks work on the new box";
}

TEST (SliderLAFTest, WithoutValueBoxTheTimersDoNothing)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    rig.look.setValueBoxShown (false);
    rig.attach();

    EXPECT_EQ (rig.look.valueBox, nullptr);
    // With the box switched off before attaching, the knob shows no text box at all.
    EXPECT_EQ (rig.knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 40.0f, 40.0f }));
    tick (rig.look, LAFs::SliderLAF::fadeInTimer, 5);
    EXPECT_TRUE (rig.look.isTimerRunning (LAFs::SliderLAF::fadeInTimer)) << "a tick without box does not even stop its timer";
    // Stopped by hand, since its ticks never stop it.
    rig.look.stopTimer (LAFs::SliderLAF::fadeInTimer);
}

TEST (SliderLAFTest, CtrlOrRightButtonDragsFinely)
{
    struct Case
    {
        const char* what;
        int pressModifiers, dragModifiers;
        juce::Slider::DragMode expected;
    };

    using MK = juce::ModifierKeys;
    // The third case shows that Ctrl at the press alone is not enough: Alt during the drag does
    // not stand in for it. The right button alone also drags finely.
    const Case cases[] = {
        { "Ctrl and left button",         MK::leftButtonModifier | MK::ctrlModifier, MK::leftButtonModifier | MK::ctrlModifier, juce::Slider::velocityDrag },
        { "plain left button",            MK::leftButtonModifier,                    MK::leftButtonModifier,                    juce::Slider::absoluteDrag },
        { "Ctrl alone switches, not Alt", MK::leftButtonModifier | MK::ctrlModifier, MK::leftButtonModifier | MK::altModifier,  juce::Slider::absoluteDrag },
        { "right button",                 MK::rightButtonModifier,                   MK::rightButtonModifier,                   juce::Slider::velocityDrag },
    };

    const ModifierReset reset;

    for (const auto& c : cases)
    {
        LookTest::KnobRig<DragRecordingKnob> rig (1, lbFrequencyKnob);
        rig.attach();

        const juce::Point<float> start (44.0f, 50.0f);
        // currentModifiers is global, so it is set before each event; ModifierReset clears it at
        // the end.
        MK::currentModifiers = MK (c.pressModifiers);
        const auto press = LookTest::mouseEvent (rig.knob, start, MK::currentModifiers);
        rig.knob.mouseDown (press);   // the knob first, then its listeners, as the framework delivers it
        rig.look.mouseDown (press);

        // After the press, every case has the same velocity settings: sensitivity 0.01, threshold
        // 0, offset 0.1, and a swappable mode.
        EXPECT_DOUBLE_EQ (rig.knob.getVelocitySensitivity(), 0.01) << c.what;
        EXPECT_EQ (rig.knob.getVelocityThreshold(), 0) << c.what;
        EXPECT_DOUBLE_EQ (rig.knob.getVelocityOffset(), 0.1) << c.what;
        EXPECT_TRUE (rig.knob.getVelocityModeIsSwappable()) << c.what;

        MK::currentModifiers = MK (c.dragModifiers);
        // A 12-pixel drag upward reaches snapValue, which records the mode in use.
        rig.knob.mouseDrag (LookTest::mouseEvent (rig.knob, start - juce::Point<float> (0.0f, 12.0f), MK::currentModifiers));
        EXPECT_EQ (rig.knob.lastDragMode, c.expected) << c.what;

        // Releasing ends the drag before the rig is destroyed.
        rig.knob.mouseUp (LookTest::mouseEvent (rig.knob, start - juce::Point<float> (0.0f, 12.0f), MK::currentModifiers));
    }
}

TEST (SliderLAFTest, OpenValueBoxIsNotRepaintedEndlessly)
{
    LookTest::KnobRig<> rig (1, lbFrequencyKnob);
    auto* box = rig.attach();
    ASSERT_NE (box, nullptr);

    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    LookTest::paint (*editor);   // the first paint gives the editor its font and justification
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    // The editor's font is the box font scaled to 0.95 in both height and width.
    EXPECT_NEAR (editor->getFont().getHeight(), 0.95f * 15.158f, 1.0e-3f);
    EXPECT_FLOAT_EQ (editor->getFont().getHorizontalScale(), 0.95f);

    auto* counter = new RepaintCounter();
    editor->setCachedComponentImage (counter);   // the editor owns it from here

    editor->insertTextAtCaret ("3");
    const auto afterTyping = counter->count;
    // Typing must be seen by the counter, otherwise the later equality would prove nothing.
    EXPECT_GT (afterTyping, 0) << "the counter sees the editor's repaints";

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g (image);
    // Two paints in a row with nothing changed. If painting applied the font again in a way that
    // asked for a repaint, the count would grow and the editor would repaint without end.
    editor->paint (g);
    editor->paint (g);
    EXPECT_EQ (counter->count, afterTyping) << "painting again asks for no repaint";

    // The counter is removed before the editor closes, so the editor holds no cached image when it
    // goes.
    editor->setCachedComponentImage (nullptr);
    box->hideEditor (true);
}

TEST (SliderLAFTest, KeysPassOnToOtherListeners)
{
    LAFs::SliderLAF look (1);
    juce::Component origin;
    // Returning false lets the key press go on to other key listeners.
    EXPECT_FALSE (look.keyPressed (juce::KeyPress ('a'), &origin));
}
