// The keyboard in a real window: no button, switch or knob of the editor takes
// the keyboard focus, so no key presses Save or flips a switch, while text that
// the user types into a value box or the save dialog still arrives.
#include "EditorFixture.h"
#include "PresetFileSupport.h"

#include <X11/keysym.h>

#undef KeyPress   // X11's name for a key event, not the framework's key

namespace
{
    using KeyboardFocus = EditorFixture;

    struct FileSnapshot
    {
        juce::File file;
        juce::MemoryBlock content;
        juce::Time modified;
    };

    std::vector<FileSnapshot> presetFiles (const juce::String& folder)
    {
        std::vector<FileSnapshot> files;

        for (const auto& file : juce::File (folder).findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
            files.push_back ({ file, TestSupport::contentOf (file), file.getLastModificationTime() });

        return files;
    }

    // Counts the keys that reach the window when nothing inside takes them.
    struct KeyCounter : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress&, juce::Component*) override   { ++presses; return false; }
        int presses = 0;
    };

    juce::Array<juce::Component*> controlsOf (juce::Component& parent)
    {
        juce::Array<juce::Component*> found;

        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
                || dynamic_cast<juce::ComboBox*> (child) != nullptr)
                found.add (child);

            found.addArray (controlsOf (*child));
        }

        return found;
    }

    juce::Array<juce::Component*> focusedControls (juce::Component& editor)
    {
        juce::Array<juce::Component*> focused;

        for (auto* control : controlsOf (editor))
            if (control->hasKeyboardFocus (true))
                focused.add (control);

        return focused;
    }

    juce::String describe (const juce::Array<juce::Component*>& components)
    {
        juce::StringArray names;

        for (auto* c : components)
            names.add (juce::String (typeid (*c).name()) + " '" + c->getName() + "'");

        return names.joinIntoString (", ");
    }
}

TEST_F (KeyboardFocus, KeysAfterClicksPressNothing)
{
    // Settings that no preset file holds, as after a user turned a knob.
    set (kv_q735_outgain_btn, 3.9f);

    for (const bool valueBoxes : { false, true })
    {
        SCOPED_TRACE (valueBoxes ? "value boxes shown" : "value boxes hidden");
        processor->setValueInAllPresets (valueBoxes, labelModeKey, extraTag);

        auto& e = openEditor();
        KeyCounter keys;
        window->addKeyListener (&keys);

        auto& knob = e.panel.lb.freqKnob;
        auto& look = e.panel.lb.freqLook;
        TestSupport::pumpUntil ([&] { return look.valueBoxShown == valueBoxes && (! valueBoxes || look.valueBox != nullptr); });
        ASSERT_EQ (look.valueBoxShown, valueBoxes);

        const auto before = presetFiles (processor->presetFolder);
        ASSERT_FALSE (before.empty());

        std::vector<float> values;

        for (auto* parameter : processor->getParameters())
            values.push_back (parameter->getValue());

        // The window gets the input focus, as a window manager gives it on a
        // click; the pointer rests on the LB frequency knob's dial (its value
        // box, when shown, fades in and can be clicked), clicks it, then clicks
        // an empty spot of the panel.
        const auto dial = knob.getScreenPosition() + juce::Point<int> (knob.getWidth() / 2, (int) ((float) knob.getHeight() * 0.408f));

        TestSupport::focusWindow (*window);
        TestSupport::pointerTo (dial);

        if (valueBoxes)
            TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->getAlpha() >= 0.99f; });

        TestSupport::clickAt (dial);
        TestSupport::clickAt (e.getScreenPosition() + juce::Point<int> (230, 300));

        const KeySym pressed[] = { XK_Return, XK_space, XK_Up, XK_Right, XK_KP_Enter };

        for (auto key : pressed)
            TestSupport::typeKey (key);

        // Every key has arrived once the window has counted them all.
        TestSupport::pumpUntil ([&] { return keys.presses >= (int) std::size (pressed); });

        EXPECT_EQ (describe (focusedControls (e)), "");
        EXPECT_EQ (keys.presses, (int) std::size (pressed)) << "the keys reached the window and nothing inside took them";

        for (auto& file : before)
        {
            SCOPED_TRACE (file.file.getFileName());
            EXPECT_TRUE (TestSupport::contentOf (file.file) == file.content);
            EXPECT_EQ (file.file.getLastModificationTime().toMilliseconds(), file.modified.toMilliseconds());
        }

        EXPECT_EQ (presetFiles (processor->presetFolder).size(), before.size());

        for (int i = 0; i < processor->getParameters().size(); ++i)
            EXPECT_EQ (processor->getParameters()[i]->getValue(), values[(size_t) i]) << processor->getParameters()[i]->getName (100);

        window->removeKeyListener (&keys);
        closeEditor();
    }
}

TEST_F (KeyboardFocus, NoControlWantsTheFocusWhenTheWindowOpens)
{
    auto& e = openEditor();
    const auto controls = controlsOf (e);
    ASSERT_GE (controls.size(), 26 + 34 + 6);

    juce::Array<juce::Component*> wanting;

    for (auto* control : controls)
        if (control->getWantsKeyboardFocus())
            wanting.add (control);

    EXPECT_EQ (describe (wanting), "");
    EXPECT_EQ (describe (focusedControls (e)), "");
}

TEST_F (KeyboardFocus, AValueBoxBeingEditedGetsTheKeysUntilTheEditEnds)
{
    processor->setValueInAllPresets (true, labelModeKey, extraTag);

    auto& e = openEditor();
    auto& knob = e.panel.outputGainKnob;
    auto& look = e.panel.outputGainLook;
    TestSupport::pumpUntil ([&] { return look.valueBoxShown && look.valueBox != nullptr; });
    ASSERT_TRUE (look.valueBoxShown);
    TestSupport::focusWindow (*window);

    // The edit ends with Return, or with a press on a switch or on an empty
    // spot of the panel; the typed value is taken each time.
    struct Case { const char* ending; KeySym digit; float value; };
    const Case cases[] = { { "Return", XK_6, -6.0f }, { "switch", XK_5, -5.0f }, { "panel", XK_4, -4.0f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.ending);
        TestSupport::pointerTo (knob.getScreenBounds().getCentre());

        TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->getAlpha() >= 0.99f; });
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        TestSupport::clickAt (look.valueBox->getScreenBounds().getCentre());
        TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->isBeingEdited(); });
        ASSERT_NE (look.valueBox.getComponent(), nullptr);
        ASSERT_TRUE (look.valueBox->isBeingEdited());

        TestSupport::typeKey (XK_minus);
        TestSupport::typeKey (c.digit);

        if (juce::String (c.ending) == "Return")
            TestSupport::typeKey (XK_Return);
        else if (juce::String (c.ending) == "switch")
            TestSupport::clickAt (e.panel.hb.switchButton.getScreenBounds().getCentre());
        else
            TestSupport::clickAt (e.getScreenPosition() + juce::Point<int> (230, 300));

        const auto value = [this] { return parameter (kv_q735_outgain_btn); };
        TestSupport::pumpUntil ([&] { return ! (look.valueBox != nullptr && look.valueBox->isBeingEdited()) && std::abs (value() - c.value) <= 0.01f; });
        EXPECT_FALSE (look.valueBox != nullptr && look.valueBox->isBeingEdited());
        EXPECT_NEAR (value(), c.value, 0.01f);
    }
}

TEST_F (KeyboardFocus, TheSaveDialogStillGetsTheKeys)
{
    auto& e = openEditor();
    TestSupport::clickAt (e.panel.presetBar.saveAsButton.getScreenBounds().getCentre());

    juce::FileChooserDialogBox* dialog = nullptr;
    TestSupport::pumpUntil ([&]
    {
        dialog = TestSupport::findOnDesktop<juce::FileChooserDialogBox>();
        return dialog != nullptr && TestSupport::isShownOnServer (*dialog);
    });

    ASSERT_NE (dialog, nullptr);
    auto* nameBox = TestSupport::findInside<juce::TextEditor> (*dialog);
    ASSERT_NE (nameBox, nullptr);

    TestSupport::focusWindow (*dialog);
    TestSupport::clickAt (nameBox->getScreenBounds().getCentre());

    for (auto key : std::initializer_list<KeySym> { XK_t, XK_y, XK_p, XK_e, XK_d, XK_Return })
        TestSupport::typeKey (key);

    const auto typed = juce::File (processor->presetFolder).getChildFile ("typed" + presetExtension);
    TestSupport::pumpUntil ([&] { return typed.existsAsFile() && TestSupport::findOnDesktop<juce::FileChooserDialogBox>() == nullptr; });
    EXPECT_TRUE (typed.existsAsFile());
    EXPECT_EQ (TestSupport::findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
}
