// Typing a value into a knob's value box with "Show Labels: OFF", as a person
// does it: Shift held to show the boxes, the pointer over the knob, a click
// into its box, Shift let go, the number typed, the edit ended with a key. All
// pointer and key events go through the X server.
#include "EditorFixture.h"

#include <X11/keysym.h>

namespace
{
    class ValueBoxEdit : public EditorFixture
    {
    protected:
        void key (KeySym symbol, bool down)
        {
            if (auto* display = XOpenDisplay (nullptr))
            {
                XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
                XFlush (display);
                XCloseDisplay (display);
            }

            TestSupport::pumpMessages (30);
        }

        void type (std::initializer_list<KeySym> symbols)
        {
            for (auto symbol : symbols)
            {
                key (symbol, true);
                key (symbol, false);
            }
        }

        float parameter (const juce::String& id)
        {
            return processor->parameterTree.getRawParameterValue (id)->load();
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
        TestSupport::pumpMessages (200);
        ASSERT_FALSE (look.valueBoxShown);

        // Shift shows the boxes; the pointer over the knob fades its box in.
        key (XK_Shift_L, true);
        TestSupport::pumpMessages (700);
        ASSERT_TRUE (look.valueBoxShown);
        ASSERT_NE (look.valueBox.getComponent(), nullptr);

        const auto box = look.valueBox->getScreenBounds().getCentre();
        TestSupport::pointerTo (box + juce::Point<int> (2, 0));
        TestSupport::pointerTo (box);
        TestSupport::pumpMessages (300);
        ASSERT_GE (look.valueBox->getAlpha(), 0.99f);

        TestSupport::clickAt (box);
        ASSERT_TRUE (look.valueBox->isBeingEdited());

        // Shift let go: the box stays open for typing, past several label ticks.
        key (XK_Shift_L, false);
        TestSupport::pumpMessages (1300);
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        EXPECT_TRUE (look.valueBox->isBeingEdited());
        EXPECT_TRUE (panel.mixLook.valueBoxShown);

        type ({ XK_3, XK_period, XK_5 });
        TestSupport::saveScreenshot (*editor, "value-box-typed-into");
        type ({ c.ending });
        TestSupport::pumpMessages (100);
        EXPECT_FLOAT_EQ (parameter (kv_q735_eq1gain_sldr), c.expected);

        // Once the edit has ended the boxes go as Shift and the label setting say.
        TestSupport::pointerTo ({ 1900, 1500 });
        TestSupport::pumpMessages (700);
        EXPECT_FALSE (panel.mixLook.valueBoxShown);
        EXPECT_FALSE (look.valueBoxShown);

        closeEditor();
    }
}
