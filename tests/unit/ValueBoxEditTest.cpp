// Typing a value into a knob's value box with "Show Labels: OFF", as a person
// does it: Shift held to show the boxes, the pointer over the knob, a click
// into its box, Shift let go, the number typed, the edit ended with a key. All
// pointer and key events go through the X server.
#include "EditorFixture.h"
#include "platform/HeldKeys.h"

#include <X11/keysym.h>

namespace
{
    class ValueBoxEdit : public EditorFixture
    {
    protected:
        void type (std::initializer_list<KeySym> symbols)
        {
            for (auto symbol : symbols)
                TestSupport::typeKey (symbol);
        }
    };
}

TEST_F (ValueBoxEdit, ABoxBeingEditedStaysOpenUntilTheEditEndsWhateverShiftDoes)
{
    struct Case { const char* what; KeySym ending; float expected; };
    const Case cases[] = {
        { "Return applies the text", XK_Return, 3.5f },
        { "Escape keeps the value", XK_Escape, -2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (kv_q735_eq1gain_sldr, -2.0f);

        auto& panel = openEditor().panel;
        auto& look = panel.lb.gainLook;
        TestSupport::pumpUntil ([&] { return ! look.valueBoxShown; });
        ASSERT_FALSE (look.valueBoxShown);

        // Shift shows the boxes; the pointer over the knob fades its box in.
        TestSupport::HeldKey shift (XK_Shift_L);
        TestSupport::pumpUntil ([&] { return look.valueBoxShown && look.valueBox != nullptr; });
        ASSERT_TRUE (look.valueBoxShown);
        ASSERT_NE (look.valueBox.getComponent(), nullptr);

        const auto box = look.valueBox->getScreenBounds().getCentre();
        TestSupport::pointerTo (box + juce::Point<int> (2, 0));
        TestSupport::pointerTo (box);
        TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->getAlpha() >= 0.99f; });
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        ASSERT_GE (look.valueBox->getAlpha(), 0.99f);

        TestSupport::clickAt (box);
        TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->isBeingEdited(); });
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        ASSERT_TRUE (look.valueBox->isBeingEdited());

        // Shift let go: the box stays open for typing, whatever the label ticks
        // do once the server has Shift up (several ticks, run by hand).
        shift.release();
        TestSupport::pumpUntil ([] { return ! Platform::getHeldModifierKeys().isShiftDown(); });
        ASSERT_FALSE (Platform::getHeldModifierKeys().isShiftDown());

        for (int tick = 0; tick < 3; ++tick)
        {
            panel.timerCallback (PluginGUI::labelTimer);
            TestSupport::handlePendingMessages();
        }

        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        EXPECT_TRUE (look.valueBox->isBeingEdited());
        EXPECT_TRUE (panel.mixLook.valueBoxShown);

        type ({ XK_3, XK_period, XK_5 });
        TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->getText (true) == "3.5"; });
        TestSupport::saveScreenshot (*editor, "value-box-typed-into");
        type ({ c.ending });
        TestSupport::pumpUntil ([&] { return look.valueBox == nullptr || ! look.valueBox->isBeingEdited(); });
        EXPECT_FALSE (look.valueBox != nullptr && look.valueBox->isBeingEdited());
        EXPECT_FLOAT_EQ (parameter (kv_q735_eq1gain_sldr), c.expected);

        // Once the edit has ended the boxes go as Shift and the label setting say.
        TestSupport::pointerTo ({ 1900, 1500 });
        TestSupport::pumpUntil ([&] { return ! panel.mixLook.valueBoxShown && ! look.valueBoxShown; });
        EXPECT_FALSE (panel.mixLook.valueBoxShown);
        EXPECT_FALSE (look.valueBoxShown);

        closeEditor();
    }
}
