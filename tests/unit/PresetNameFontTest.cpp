// Preset names in the preset bar's box and list, in a real window: the
// embedded font where it has every character of a name, else the system's
// sans-serif font for that name.
#include "EditorFixture.h"
#include "LookTestSupport.h"
#include "editor/PresetManagerGui.h"

namespace
{
    class PresetNameFont : public EditorFixture
    {
    protected:
        void addPreset (const juce::String& name)
        {
            juce::MemoryBlock blob;
            processor->getStateInformation (blob);
            const auto file = juce::File (processor->presetFolder).getChildFile (name + presetExtension);
            ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        }
    };

    // Two names of three characters each that the embedded font has no glyphs
    // for: drawn with its empty boxes, they would look the same.
    const juce::String firstName (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));    // "Japanese"
    const juce::String secondName (juce::CharPointer_UTF8 ("\xe8\xa8\xad\xe5\xae\x9a\xe5\x80\xa4"));   // "setting"
}

TEST_F (PresetNameFont, DrawsNamesTheEmbeddedFontLacksInTheSystemFont)
{
    addPreset ("Latin");
    addPreset (firstName);
    addPreset (secondName);

    auto& e = openEditor();
    e.setSize (480, 1378);
    TestSupport::handlePendingMessages();

    auto& bar = e.panel.presetBar;
    auto& box = bar.presetBox;
    ASSERT_EQ (box.getNumItems(), 4);

    // A Latin name keeps the embedded font; the others get a system font.
    const auto typefaceOf = [&] (const juce::String& name)
    {
        return bar.comboLook.fontForName (name, juce::Font (14.0f)).getTypefacePtr()->getName();
    };

    const auto embedded = typefaceOf ("Latin");
    EXPECT_EQ (embedded, juce::Font (14.0f).getTypefacePtr()->getName());
    EXPECT_NE (typefaceOf (firstName), embedded);

    // The box.
    const auto boxShowing = [&] (const juce::String& name)
    {
        box.setText (name, juce::dontSendNotification);
        TestSupport::handlePendingMessages();
        return box.createComponentSnapshot (box.getLocalBounds(), true, 3.0f);
    };

    const auto firstBox = boxShowing (firstName);
    TestSupport::saveScreenshot (firstBox, "preset-name-japanese-box");
    EXPECT_FALSE (LookTest::samePixels (firstBox, boxShowing (secondName)));

    // The list, opened over the "Latin" preset.
    box.setText ("Latin", juce::dontSendNotification);
    TestSupport::openList (box, box.getNumItems());
    juce::Component* popup = nullptr;
    const auto rows = TestSupport::popupRows (&popup);
    ASSERT_EQ (rows.size(), box.getNumItems());
    ASSERT_EQ (box.getItemText (2), firstName);
    ASSERT_EQ (box.getItemText (3), secondName);

    TestSupport::saveScreenshot (popup->createComponentSnapshot (popup->getLocalBounds(), true, 3.0f), "preset-name-japanese-list");

    const auto rowImage = [] (juce::Component* row) { return row->createComponentSnapshot (row->getLocalBounds(), true, 3.0f); };
    EXPECT_FALSE (LookTest::samePixels (rowImage (rows[2]), rowImage (rows[3])));

    box.hidePopup();
    TestSupport::handlePendingMessages();
}
