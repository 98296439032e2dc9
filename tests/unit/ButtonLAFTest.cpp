// The image switch look: off and on frames, the copy button's two picture pairs,
// momentary and blinking switches (their timers ticked by hand), empty looks.
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "LookTestSupport.h"

namespace
{
    struct ClickCounter : juce::Button::Listener
    {
        // Counts each click that reaches listeners, so the tests can tell clicks apart from
        // toggles that the look makes itself.
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    };

    // Whether the button shows the given frame over its whole area.
    bool shows (LookTest::ButtonRig& rig, const juce::Image& frame)
    {
        // Compares the painted button with the frame drawn scaled over the button's full bounds. A
        // match means that frame fills the area.
        return LookTest::samePixels (rig.paint(), LookTest::drawn (frame, rig.button.getLocalBounds().toFloat(),
                                                                   rig.button.getWidth(), rig.button.getHeight()));
    }
}

TEST (ButtonLAFTest, OffAndOnFrames)
{
    const auto bypass = LookTest::embeddedFrames (BinaryData::ICON_bypass_png, BinaryData::ICON_bypass_pngSize);
    // Look 2 shows its off frame first and switches to the on frame with the toggle state.
    LookTest::ButtonRig rig (2, false, false, 45, 38);

    EXPECT_TRUE (shows (rig, bypass[0]));
    rig.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (shows (rig, bypass[1]));
    EXPECT_FALSE (shows (rig, bypass[0]));

    // Drawn scaled into the area the owner gives, not the image's own aspect.
    rig.look.setSizes (90.0f, 38.0f, 40.0f, 20.0f, 30.0f, 15.0f);
    rig.button.setSize (90, 38);
    rig.paint();
    // The area keeps the 40 × 20 size passed to setSizes, placed at 10, 5. It is not the 90 × 38
    // bounds and not the image's own aspect.
    EXPECT_EQ (rig.look.drawArea, juce::Rectangle<float> (10.0f, 5.0f, 40.0f, 20.0f));
}

TEST (ButtonLAFTest, MomentaryClickFallsBackWithoutASecondClick)
{
    const auto store = LookTest::embeddedFrames (BinaryData::S_button_png, BinaryData::S_button_pngSize);
    LookTest::ButtonRig rig (23, false, true, 50, 24);
    ClickCounter counter;
    rig.button.addListener (&counter);
    rig.paint();

    // A click turns the button on and starts the momentary timer at 300 ms.
    rig.click();
    EXPECT_TRUE (rig.button.getToggleState());
    EXPECT_TRUE (shows (rig, store[1]));
    EXPECT_EQ (rig.look.getTimerInterval (LAFs::ButtonLAF::momentaryTimer), 300);

    // The timer is fired by hand. It must turn the button off, show frame 0 and stop itself.
    rig.look.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    EXPECT_FALSE (rig.button.getToggleState());
    EXPECT_TRUE (shows (rig, store[0]));
    EXPECT_FALSE (rig.look.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
    // Falling back off is not a click, so the listener still counts only one.
    EXPECT_EQ (counter.clicks, 1);

    rig.button.removeListener (&counter);
}

TEST (ButtonLAFTest, BlinkAlternatesTheOnFrames)
{
    const auto bypass = LookTest::embeddedFrames (BinaryData::ICON_bypass_png, BinaryData::ICON_bypass_pngSize);
    LookTest::ButtonRig rig (2, true, false, 45, 38);
    rig.paint();

    rig.click();
    ASSERT_TRUE (rig.button.getToggleState());
    // A click that turns the button on starts a 500 ms blink timer, but the frame changes only on
    // ticks.
    EXPECT_EQ (rig.look.getTimerInterval (LAFs::ButtonLAF::blinkTimer), 500);
    EXPECT_TRUE (shows (rig, bypass[1])) << "on until the first tick";

    // Each tick swaps between the off and on frames, starting from the off frame.
    for (const auto expected : { 0, 1, 0, 1 })
    {
        rig.look.timerCallback (LAFs::ButtonLAF::blinkTimer);
        EXPECT_TRUE (shows (rig, bypass[expected])) << "frame " << expected;
    }

    rig.button.setToggleState (false, juce::dontSendNotification);
    rig.look.timerCallback (LAFs::ButtonLAF::blinkTimer);
    // Off always shows frame 0, even on a tick that would have shown frame 1.
    EXPECT_TRUE (shows (rig, bypass[0])) << "off shows the off frame whatever the phase";
    rig.look.timerCallback (LAFs::ButtonLAF::blinkTimer);
    EXPECT_TRUE (shows (rig, bypass[0]));

    // A further release starts again with frame 0.
    rig.button.setToggleState (true, juce::dontSendNotification);
    rig.look.mouseUp (LookTest::mouseEvent (rig.button, { 5.0f, 5.0f }));
    // Releasing the mouse sets blinkPhase back, so the next tick again shows frame 0.
    EXPECT_TRUE (rig.look.blinkPhase);
    rig.look.timerCallback (LAFs::ButtonLAF::blinkTimer);
    EXPECT_TRUE (shows (rig, bypass[0]));
}

TEST (ButtonLAFTest, CopyLookSwitchesPicturePairs)
{
    const auto copy = LookTest::embeddedFrames (BinaryData::ICON_state_copy_png, BinaryData::ICON_state_copy_pngSize, 4);
    LookTest::ButtonRig rig (17, false, true, 56, 38);
    // The copy look splits its strip into 4 frames, which make two pairs of off and on.
    EXPECT_EQ (rig.look.frameCount, 4);

    struct Step { bool secondPair, on; int frame; };
    // The frame index is 2 when the second pair is selected, plus 1 when the button is on. The
    // last step goes back to the first pair and shows frame 1.
    const Step steps[] = { { false, false, 0 }, { false, true, 1 }, { true, false, 2 }, { true, true, 3 }, { false, true, 1 } };

    for (const auto& s : steps)
    {
        rig.look.selectFramePair (s.secondPair);
        rig.button.setToggleState (s.on, juce::dontSendNotification);
        EXPECT_TRUE (shows (rig, copy[s.frame])) << "frame " << s.frame;
    }

    // Any other look ignores it.
    const auto ab = LookTest::embeddedFrames (BinaryData::ICON_state_switch_png, BinaryData::ICON_state_switch_pngSize);
    LookTest::ButtonRig other (16, false, false, 80, 38);
    // Look 16 has no second pair, so selecting it changes nothing and frames 0 and 1 still follow
    // the toggle state.
    other.look.selectFramePair (true);
    EXPECT_TRUE (shows (other, ab[0]));
    other.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (shows (other, ab[1]));
}

TEST (ButtonLAFTest, EmptyLooksDrawNothingAndStayClickable)
{
    struct Case { int index; bool withSizes; };
    // Looks 0, 6, 7 and 30 have sizes, and look 2 has none. Each must paint a blank button.
    const Case cases[] = { { 0, true }, { 6, true }, { 7, true }, { 30, true }, { 2, false } };

    for (const auto& c : cases)
    {
        LookTest::ButtonRig rig (c.index, false, false, 45, 38, c.withSizes);
        ClickCounter counter;
        rig.button.addListener (&counter);

        EXPECT_TRUE (LookTest::isBlank (rig.paint())) << "look " << c.index;
        // A blank look must still accept hits and clicks, so the button keeps toggling and
        // notifying.
        EXPECT_TRUE (rig.button.hitTest (22, 19));

        rig.click();
        EXPECT_TRUE (rig.button.getToggleState()) << "look " << c.index;
        EXPECT_EQ (counter.clicks, 1);
        EXPECT_TRUE (LookTest::isBlank (rig.paint())) << "look " << c.index;

        rig.look.timerCallback (LAFs::ButtonLAF::blinkTimer);   // harmless on a look without frames
        rig.button.removeListener (&counter);
    }
}

TEST (ButtonLAFTest, SharedLookRemembersTheFirstButtonPaintedAfterSizes)
{
    LAFs::ButtonLAF look (12, false, true);
    MToggleButton first, second;

    for (auto* b : { &first, &second })
    {
        b->setLookAndFeel (&look);
        b->setSize (45, 45);
        b->setClickingTogglesState (true);
        b->setVisible (true);
    }

    look.setSizes (45.0f, 45.0f);
    LookTest::paint (second);
    LookTest::paint (first);
    // Both buttons share one look, and it keeps the first button painted after setSizes, here the
    // second one.
    EXPECT_EQ (look.button.getComponent(), &second);

    first.setToggleState (true, juce::dontSendNotification);
    second.setToggleState (true, juce::dontSendNotification);
    // The momentary tick turns off only that remembered button, while the other stays on.
    look.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    EXPECT_FALSE (second.getToggleState());
    EXPECT_TRUE (first.getToggleState());

    // The look is detached from both buttons before it is destroyed with the test.
    first.setLookAndFeel (nullptr);
    second.setLookAndFeel (nullptr);
}
