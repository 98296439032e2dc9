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

TEST_F (PresetNameFont, TheSaveDialogDrawsFileNamesTheEmbeddedFontLacksInTheSystemFont)
{
    addPreset (firstName);
    addPreset (secondName);

    // The two files differ in nothing that the list shows but their names.
    const auto folder = juce::File (processor->presetFolder);
    const auto firstFile = folder.getChildFile (firstName + presetExtension);
    const auto secondFile = folder.getChildFile (secondName + presetExtension);
    ASSERT_EQ (firstFile.getSize(), secondFile.getSize());
    ASSERT_TRUE (secondFile.setLastModificationTime (firstFile.getLastModificationTime()));

    auto& e = openEditor();
    TestSupport::clickAt (e.panel.presetBar.saveAsButton.getScreenBounds().getCentre());

    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return (dialog = TestSupport::findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));

    auto* list = TestSupport::findInside<juce::FileListComponent> (*dialog);
    auto* nameField = TestSupport::findInside<juce::TextEditor> (*dialog);
    ASSERT_NE (list, nullptr);
    ASSERT_NE (nameField, nullptr);

    // The folder is read in the background.
    const auto rowOf = [list] (const juce::File& file)
    {
        for (int i = 0; i < list->directoryContentsList.getNumFiles(); ++i)
            if (list->directoryContentsList.getFile (i) == file)
                return i;

        return -1;
    };

    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return rowOf (firstFile) >= 0 && rowOf (secondFile) >= 0
                                                    && list->getComponentForRowNumber (rowOf (firstFile)) != nullptr
                                                    && list->getComponentForRowNumber (rowOf (secondFile)) != nullptr; }));

    const auto snapshot = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f); };

    // The list's rows.
    auto* firstRow = list->getComponentForRowNumber (rowOf (firstFile));
    auto* secondRow = list->getComponentForRowNumber (rowOf (secondFile));
    const auto firstRowImage = snapshot (*firstRow);
    EXPECT_FALSE (LookTest::samePixels (firstRowImage, snapshot (*secondRow)));

    // The name field, filled by a click on a row as a person chooses a file to replace.
    const auto fieldShowing = [&] (juce::Component& row, const juce::File& file)
    {
        TestSupport::clickAt (row.getScreenBounds().getCentre());
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return nameField->getText() == file.getFileName(); })) << nameField->getText();
        return snapshot (*nameField);
    };

    const auto firstField = fieldShowing (*firstRow, firstFile);
    TestSupport::saveScreenshot (*dialog, "save-dialog-japanese-names");
    EXPECT_FALSE (LookTest::samePixels (firstField, fieldShowing (*secondRow, secondFile)));

    dialog->exitModalState (0);
    EXPECT_TRUE (TestSupport::pumpUntil ([] { return TestSupport::findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }));
}
