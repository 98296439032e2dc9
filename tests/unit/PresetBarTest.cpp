// The preset bar in a real window over a preset folder with "Default", "A",
// "b" and "c", each with a low-band gain of its own: listing, the loading gate,
// stepping, loading beside the audio thread, saving and saving as.
#include "LookTestSupport.h"
#include "EditorFixture.h"
#include "HostAudioThread.h"
#include "PresetFileSupport.h"
#include "editor/PresetManagerGui.h"

#include <map>
#include <thread>

namespace
{
    // A low-band gain that no preset file holds, so finding it after an action shows that nothing
    // was loaded.
    constexpr float liveGain = 7.0f;

    // Each preset's low-band gain ("Default" keeps the default, 0).
    float gainOf (const juce::String& name)
    {
        // Any other name, "Default" included, gives 0.
        return name == "A" ? -4.0f : name == "b" ? 3.0f : name == "c" ? 6.0f : 0.0f;
    }

    // Opens the preset bar on its own in a host window over a prepared processor. The helpers read
    // the stored index, the red-dot flag and the state name kept in the processor's extra entries.
    class PresetBar : public EditorFixture
    {
    protected:
        // Writes "b", "A" and "c" in an order unlike the listing order. It then puts the stored
        // index back to 0 and the live gain to liveGain, so no test starts on a preset's values.
        void SetUp() override
        {
            EditorFixture::SetUp();
            prepare (48000.0, 256);

            for (const auto* name : { "b", "A", "c" })
                addPreset (name, gainOf (name));

            processor->setTreeValue (0, presetIndexKey, extraTag);
            set (kv_q735_eq1gain_sldr, liveGain);
        }

        void TearDown() override
        {
            // The bar goes before the fixture's own teardown, so its window and timers are gone
            // first.
            closeBar();
            EditorFixture::TearDown();
        }

        juce::File preset (const juce::String& name) const
        {
            return juce::File (processor->presetFolder).getChildFile (name + presetExtension);
        }

        // The live state with the preset's gain, saved under its name.
        void addPreset (const juce::String& name, float gain)
        {
            set (kv_q735_eq1gain_sldr, gain);
            // Each file is written with stored index 9, a place no listed preset has, so an index
            // found in a file later was put there by the bar's listing.
            processor->setTreeValue (9, presetIndexKey, extraTag);
            juce::MemoryBlock blob;
            processor->getStateInformation (blob);
            // ASSERT inside a helper only returns from the helper; the calling test goes on.
            ASSERT_TRUE (preset (name).replaceWithData (blob.getData(), blob.getSize()));
        }

        float gain() const
        {
            return parameter (kv_q735_eq1gain_sldr);
        }

        // The bar as the panel shows it, over a state that last loaded the stored preset.
        PresetManagerGui& openBar (int storedIndex, const juce::String& stateName = "Default")
        {
            // Any earlier bar and its window are destroyed before the state they read is changed.
            closeBar();
            processor->setTreeValue (storedIndex, presetIndexKey, extraTag);
            processor->writePresetNameEntry (stateName);
            // The bar is built after the stored index and name are written, so it starts from
            // them.
            bar = std::make_unique<PresetManagerGui> (*processor);
            bar->setSize (400, 38);
            barWindow = std::make_unique<TestSupport::HostWindow> (*bar);
            TestSupport::handlePendingMessages (2);   // the list's change notices
            return *bar;
        }

        void closeBar()
        {
            // The window is released before the bar it shows.
            barWindow.reset();
            bar.reset();
            TestSupport::handlePendingMessages();
        }

        // A choice in the list, as the popup makes it (its change notice comes later).
        void select (int id)
        {
            // setSelectedId sends its change notice asynchronously, hence two rounds of message
            // handling before the result is checked.
            bar->presetBox.setSelectedId (id);
            TestSupport::handlePendingMessages (2);
        }

        void click (juce::Button& button)
        {
            TestSupport::click (button);
        }

        // The stored index and the red-dot flag are extra entries in the processor's tree, read as
        // integers.
        int storedIndex()  { return (int) processor->getTreeValue (presetIndexKey, extraTag); }
        int redDot()       { return (int) processor->getTreeValue (redDotStateKey, extraTag); }
        juce::String stateName() { return processor->readPresetNameEntry(); }

        // Clicks a row of the open list and waits until the list has closed
        // and its choice has arrived.
        void clickRow (juce::ComboBox& box, juce::Component& row)
        {
            const auto centre = row.getScreenBounds().getCentre();
            TestSupport::pointerTo (centre + juce::Point<int> (3, 0));
            TestSupport::clickAt (centre);
            TestSupport::pumpUntil ([&box] { return ! box.isPopupActive(); });
            TestSupport::handlePendingMessages (2);
        }

        // Opens the list and clicks the row of the item with that id.
        void chooseInList (int id)
        {
            // All items are asked for, so a shorter row count means the popup did not show every
            // preset.
            const auto rows = TestSupport::openList (bar->presetBox, bar->presetBox.getNumItems());
            ASSERT_EQ (rows.size(), bar->presetBox.getNumItems());
            TestSupport::pumpUntil ([this] { return bar->comboLook.listShown != 0; });   // drawn, so seen
            // The row is found through the item's index, so the click hits the row of that id.
            clickRow (bar->presetBox, *rows[bar->presetBox.indexOfItemId (id)]);
        }

        // The expected listing: "Default" first, then the rest by name. Item ids are positions
        // plus one.
        const juce::StringArray listed { "Default", "A", "b", "c" };
        std::unique_ptr<PresetManagerGui> bar;
        std::unique_ptr<TestSupport::HostWindow> barWindow;
    };

    using PresetNameEntry = ProcessorFixture;

}

// Opening on stored index 2 selects "b" (id 3) and leaves the live gain untouched.
TEST_F (PresetBar, ListsDefaultFirstThenByNameAndSelectsTheStoredPresetWithoutLoading)
{
    auto& b = openBar (2, "b");

    ASSERT_EQ (b.presetBox.getNumItems(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (b.presetBox.getItemText (i), listed[i]);
        EXPECT_EQ (b.presetBox.getItemId (i), i + 1);
        EXPECT_EQ (b.presetPaths[i], preset (listed[i]).getFullPathName());
        // Each listed file carries its own name in its preset-name entry.
        EXPECT_EQ (TestSupport::presetEntry (preset (listed[i]), extraTag, presetNameKey), listed[i]);
    }

    // Every file that holds an index holds its place in the list.
    EXPECT_EQ (TestSupport::presetEntry (preset ("b"), extraTag, presetIndexKey).getIntValue(), 2);
    // Like "b", "c" had index 9 when written, so listing rewrote both.
    EXPECT_EQ (TestSupport::presetEntry (preset ("c"), extraTag, presetIndexKey).getIntValue(), 3);

    EXPECT_EQ (b.presetBox.getSelectedId(), 3);
    EXPECT_EQ (b.presetBox.getText(), "b");
    EXPECT_EQ (gain(), liveGain);
    // listShown stays 0 until the popup has been drawn, and until then choices do not load.
    EXPECT_EQ (b.comboLook.listShown, 0);

    // Before the list has been shown a selection only records the index; the
    // box goes on showing the preset that the state holds.
    select (4);
    // Id 4 becomes index 3 in the state, but the gain is still the live one and no refresh was
    // asked for.
    EXPECT_EQ (storedIndex(), 3);
    EXPECT_EQ (gain(), liveGain);
    EXPECT_EQ (b.refreshRequested, 0);
    EXPECT_EQ (b.presetBox.getText(), "b");

    // A stored index outside the list selects nothing.
    auto& other = openBar (7);
    // Index 7 is past the four items, so no id is selected and the box is blank even though the
    // state is named "Default".
    EXPECT_EQ (other.presetBox.getSelectedId(), 0);
    EXPECT_EQ (other.presetBox.getText(), "");
}

TEST_F (PresetBar, LoadsEveryChoiceOnceTheListWasShownAndAgainOnARechoice)
{
    auto& b = openBar (2, "b");

    // Choosing through the real popup draws the list, so listShown becomes 1 and this first choice
    // already loads "c".
    chooseInList (4);
    EXPECT_EQ (b.comboLook.listShown, 1);
    EXPECT_EQ (b.presetBox.getSelectedId(), 4);
    EXPECT_EQ (gain(), gainOf ("c"));
    EXPECT_EQ (storedIndex(), 3);
    // One refresh request per load; bypass stays at 0 across it.
    EXPECT_EQ (b.refreshRequested, 1);
    EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f);

    // The selected preset chosen again, after a change, loads again.
    set (kv_q735_eq1gain_sldr, liveGain);
    // Choosing the selected item again still loads, so "c"'s gain of 6 replaces the live gain once
    // more.
    chooseInList (4);
    EXPECT_EQ (gain(), gainOf ("c"));

    // Once the list has been shown, a plain selection loads. Each id brings its preset's gain,
    // index id - 1, and the matching box text and state name.
    for (const int id : { 1, 3, 2, 4 })
    {
        select (id);
        EXPECT_EQ (gain(), gainOf (listed[id - 1])) << id;
        EXPECT_EQ (storedIndex(), id - 1);
        EXPECT_EQ (b.presetBox.getText(), listed[id - 1]);
        EXPECT_EQ (stateName(), listed[id - 1]);
    }
}

TEST_F (PresetBar, StepsWithPreviousAndNextWithinTheList)
{
    // Opened on index 0, so "Default" (id 1) is selected.
    auto& b = openBar (0);

    // Previous at the first item stays on id 1 and loads nothing.
    click (b.previousButton);
    EXPECT_EQ (b.presetBox.getSelectedId(), 1);
    EXPECT_EQ (gain(), liveGain);

    // Next counts as showing the list: listShown becomes 1 and "A" is loaded.
    click (b.nextButton);
    EXPECT_EQ (b.comboLook.listShown, 1);
    EXPECT_EQ (b.presetBox.getSelectedId(), 2);
    EXPECT_EQ (gain(), gainOf ("A"));

    select (4);
    set (kv_q735_eq1gain_sldr, liveGain);
    // Next at the last item, id 4, stays there and does not reload, so the live gain survives.
    click (b.nextButton);
    EXPECT_EQ (b.presetBox.getSelectedId(), 4);
    EXPECT_EQ (gain(), liveGain);

    click (b.previousButton);
    EXPECT_EQ (b.presetBox.getSelectedId(), 3);
    EXPECT_EQ (gain(), gainOf ("b"));

    // With nothing selected, next loads the first preset.
    auto& unselected = openBar (11);
    set (kv_q735_eq1gain_sldr, liveGain);
    click (unselected.nextButton);
    EXPECT_EQ (unselected.presetBox.getSelectedId(), 1);
    EXPECT_EQ (gain(), gainOf ("Default"));
    EXPECT_EQ (storedIndex(), 0);
}

// Steps through presets by button while blocks run on a separate thread, checking the parameter
// and its mirror after each load.
TEST_F (PresetBar, LoadsBesideTheAudioThread)
{
    auto& b = openBar (0);

    // Blocks run from here until stop is called.
    TestSupport::HostAudioThread audio (*processor);

    for (int round = 0; round < 12; ++round)
    {
        // Rounds 0-2 and 6-8 press next, and rounds 3-5 and 9-11 press previous. From id 1 the
        // selection runs 2, 3, 4, 3, 2, 1 and then repeats; e.g. round 0 loads "A" with gain -4.
        click (round % 6 < 3 ? b.nextButton : b.previousButton);
        const auto id = b.presetBox.getSelectedId();
        EXPECT_EQ (gain(), gainOf (listed[id - 1])) << round;
        // parameterMirror's copy must already match the loaded preset when the click returns.
        EXPECT_EQ (processor->parameterMirror.eq1gain.load(), gainOf (listed[id - 1])) << round;
        EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f) << round;
    }

    audio.stop();
    // After stopping, no block produced a non-finite sample and at least one block ran.
    EXPECT_FALSE (audio.sawNonFinite());
    EXPECT_GT (audio.blocksRun(), 0);
}

TEST_F (PresetBar, SkipsAnUnreadableFileAndPreparesOverAForeignOne)
{
    // A zero-length file and a plain text file are placed next to the real presets.
    ASSERT_TRUE (preset ("empty").create());
    ASSERT_TRUE (preset ("text").replaceWithText ("not a state"));

    // Text beside elements: the framework's writer cannot write it back.
    const auto mixed = TestSupport::blobOfText ("<Q735>x<a><b/></a></Q735>");
    ASSERT_TRUE (preset ("mixed").replaceWithData (mixed.getData(), mixed.getSize()));

    auto& b = openBar (0);
    // Setting listShown directly lets plain selections load without opening the popup.
    b.comboLook.listShown = 1;
    // All seven files are listed, the unreadable ones included.
    ASSERT_EQ (b.presetBox.getNumItems(), 7);
    // Listing left this file byte for byte as written.
    EXPECT_EQ (TestSupport::contentOf (preset ("mixed")), mixed);

    // Gone since the list was built: nothing is loaded or stored, and the box
    // goes back to the preset whose settings are loaded.
    ASSERT_TRUE (preset ("b").deleteFile());
    select (3);
    EXPECT_EQ (gain(), liveGain);
    EXPECT_EQ (storedIndex(), 0);
    EXPECT_EQ (b.presetBox.getSelectedId(), 1);
    EXPECT_EQ (b.refreshRequested, 0);
    // The missing-file warning is still open, and the test deletes it itself.
    ASSERT_NE (b.getMissingFileWarning(), nullptr);
    delete b.getMissingFileWarning();

    for (const auto* name : { "empty", "text", "mixed" })
    {
        // Ids come from presetPaths rather than fixed numbers, so the check does not depend on
        // where each unreadable file sorts.
        const auto id = b.presetPaths.indexOf (preset (name).getFullPathName()) + 1;
        // A red dot and a non-zero version are set first, so the load can be seen to reset both.
        processor->setTreeValue (1, redDotStateKey, extraTag);
        processor->setTreeValue ("1.0.7", versionKey, extraTag);
        b.refreshRequested = 0;

        select (id);
        // An unreadable file brings no parameter values. The choice is still stored, the version
        // becomes "0", the dot clears and a refresh is asked for.
        EXPECT_EQ (gain(), liveGain) << name;
        EXPECT_EQ (storedIndex(), id - 1) << name;
        EXPECT_EQ (processor->getTreeValue (versionKey, extraTag).toString(), "0") << name;
        EXPECT_EQ (redDot(), 0) << name;
        EXPECT_EQ (b.refreshRequested, 1) << name;
        EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f) << name;
    }

    // Even after being chosen, the mixed file has not been rewritten.
    EXPECT_EQ (TestSupport::contentOf (preset ("mixed")), mixed);
}

TEST_F (PresetBar, SaveWithNothingSelectedWritesNothing)
{
    // Index 11 leaves nothing selected, so Save has no file to write.
    auto& b = openBar (11);
    std::vector<juce::MemoryBlock> before;

    for (const auto& name : listed)
        before.push_back (TestSupport::contentOf (preset (name)));

    processor->setTreeValue (1, redDotStateKey, extraTag);
    click (b.saveButton);

    for (int i = 0; i < listed.size(); ++i)
        EXPECT_EQ (TestSupport::contentOf (preset (listed[i])), before[(size_t) i]) << listed[i];
    // No file was added either: the folder holds only the four presets.
    EXPECT_EQ (juce::File (processor->presetFolder).getNumberOfChildFiles (juce::File::findFiles), 4);
    EXPECT_EQ (stateName(), "Default");
    // The dot stays, since nothing was saved.
    EXPECT_EQ (redDot(), 1);
    EXPECT_EQ (b.refreshRequested, 0);
}

TEST_F (PresetBar, SaveOverwritesTheShownPresetEvenAfterAnotherInstanceAddsOne)
{
    auto& b = openBar (2, "b");
    // "Aa" sorts between "A" and "b", so a rebuilt list would put "b" at id 4. Save must still
    // write the file that is shown.
    ASSERT_TRUE (preset ("A").copyFileTo (preset ("Aa")));
    const auto added = TestSupport::contentOf (preset ("Aa"));

    set (kv_q735_eq1gain_sldr, 5.0f);
    processor->setTreeValue (1, redDotStateKey, extraTag);
    click (b.saveButton);

    // The saved file carries the new gain, its own name and a cleared red-dot entry.
    EXPECT_EQ (TestSupport::presetEntry (preset ("b"), paramTag, kv_q735_eq1gain_sldr).getFloatValue(), 5.0f);
    EXPECT_EQ (TestSupport::presetEntry (preset ("b"), extraTag, presetNameKey), "b");
    EXPECT_EQ (TestSupport::presetEntry (preset ("b"), extraTag, redDotStateKey), "0");
    EXPECT_EQ (TestSupport::contentOf (preset ("Aa")), added);
    EXPECT_EQ (redDot(), 0);
    EXPECT_EQ (b.refreshRequested, 1);

    // A write that fails keeps the file, tells the user and keeps the mark.
    const auto saved = TestSupport::contentOf (preset ("b"));
    b.refreshRequested = 0;
    set (kv_q735_eq1gain_sldr, 2.0f);
    processor->setTreeValue (1, redDotStateKey, extraTag);
    // The next write fails, so this Save must leave "b" as it was.
    PresetFiles::Testing::failNextWrites (1);
    click (b.saveButton);

    EXPECT_EQ (TestSupport::contentOf (preset ("b")), saved);
    ASSERT_NE (b.getSaveAlert(), nullptr);
    auto* alert = dynamic_cast<juce::AlertWindow*> (b.getSaveAlert());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error whilst saving");
    EXPECT_EQ (redDot(), 1);
    EXPECT_EQ (b.refreshRequested, 0);
    // No file whose name begins with a dot is left in the preset folder after the failed write.
    EXPECT_EQ (juce::File (processor->presetFolder).findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F (PresetBar, SavesAsIntoThePresetFolderOrElsewhere)
{
    // A folder beside the preset folder, for names chosen elsewhere.
    const auto elsewhere = caseFolders.getFirst().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    struct Case
    {
        const char* chosen;
        bool inPresetFolder;
        const char* written;   // the file that must exist afterwards, or nothing
        int listedId;          // the new preset's id, 0 when it is not listed
        bool fails;
        bool listShown = false;   // the list was opened before, so choices load
    };

    // "Aa" lands at id 3, pushing "b" to 4 and "c" to 5, while ".hidden" is refused. A file chosen
    // elsewhere is written but never listed. The last two cases repeat earlier ones with the list
    // already shown, and the gain still stays live.
    const Case cases[] = {
        { "new", true, "new.Q735Preset", 5, false },
        { "new.Q735Preset", true, "new.Q735Preset", 5, false },
        { "new.q735preset", true, "new.Q735Preset", 5, false },
        { "Aa", true, "Aa.Q735Preset", 3, false },
        { ".hidden", true, nullptr, 0, false },
        { "x", false, "x.Q735Preset", 0, false },
        { "b", false, "b.Q735Preset", 0, false },
        { "new", true, nullptr, 0, true },
        { "new", true, "new.Q735Preset", 5, false, true },
        { "x", false, "x.Q735Preset", 0, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + (c.inPresetFolder ? " in the preset folder" : " elsewhere") + (c.fails ? ", failing" : "")
                      + (c.listShown ? ", after the list was shown" : ""));

        // Each case starts from the same folders: files from the previous case are removed.
        for (auto& file : elsewhere.findChildFiles (juce::File::findFiles, false))
            file.deleteFile();

        for (auto* name : { "new", "Aa" })
            preset (name).deleteFile();

        auto& b = openBar (2, "b");
        b.comboLook.listShown = c.listShown ? 1 : 0;
        set (kv_q735_eq1gain_sldr, liveGain);
        processor->setTreeValue (1, redDotStateKey, extraTag);
        // 0 is passed when the case should succeed, clearing any count left from before.
        PresetFiles::Testing::failNextWrites (c.fails ? 1 : 0);

        const auto folder = c.inPresetFolder ? juce::File (processor->presetFolder) : elsewhere;
        // The file is handed over as the chooser would return it, without its dialog.
        b.onSaveAsChosen (folder.getChildFile (c.chosen));
        TestSupport::handlePendingMessages (2);

        // The name expected in the state is the written file's name up to its first dot. When
        // nothing was written it is "b", the name openBar gave the state.
        const auto expectedName = c.written != nullptr ? juce::String (c.written).upToFirstOccurrenceOf (".", false, false) : juce::String ("b");
        const auto wrote = c.written != nullptr;

        // Four presets already sit in the preset folder and none elsewhere; a successful write
        // adds exactly one.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension).size(),
                   (c.inPresetFolder ? 4 : 0) + (wrote ? 1 : 0));
        // The chosen path itself must not exist unless it is the written name; e.g. "new" must not
        // appear without the extension.
        EXPECT_FALSE (folder.getChildFile (c.chosen).existsAsFile() && juce::String (c.chosen) != c.written);
        // An alert is shown exactly when nothing was written, whether the name was refused or the
        // write failed.
        EXPECT_EQ (b.getSaveAlert() != nullptr, ! wrote);
        EXPECT_EQ (redDot(), wrote ? 0 : 1);
        EXPECT_EQ (stateName(), expectedName);

        if (wrote)
        {
            const auto file = folder.getChildFile (c.written);
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_EQ (TestSupport::presetEntry (file, paramTag, kv_q735_eq1gain_sldr).getFloatValue(), liveGain);
            EXPECT_EQ (TestSupport::presetEntry (file, extraTag, presetNameKey), expectedName);
        }

        // Saving never loads, so the live gain stays.
        EXPECT_EQ (gain(), liveGain);

        if (c.listedId != 0)
        {
            EXPECT_EQ (b.presetBox.getNumItems(), 5);
            EXPECT_EQ (b.presetBox.getItemText (c.listedId - 1), expectedName);
            EXPECT_EQ (b.presetBox.getSelectedId(), c.listedId);
            EXPECT_EQ (storedIndex(), c.listedId - 1);
            EXPECT_EQ (TestSupport::presetEntry (folder.getChildFile (c.written), extraTag, presetIndexKey).getIntValue(), c.listedId - 1);
            // "c" keeps index 3 when the new preset sorts after it (id 5) and moves to 4 when "Aa"
            // sorts before it.
            EXPECT_EQ (TestSupport::presetEntry (preset ("c"), extraTag, presetIndexKey).getIntValue(), c.listedId == 5 ? 3 : 4);
        }
        else
        {
            // The list is as it was; the box shows the name the state now holds.
            EXPECT_EQ (b.presetBox.getNumItems(), 4);
            EXPECT_EQ (b.presetBox.getText(), expectedName);
            // Only a state still named "b" selects a listed item, here the preset folder's "b";
            // "x" is shown but selects nothing.
            EXPECT_EQ (b.presetBox.getSelectedId(), expectedName == "b" ? 3 : 0);
            EXPECT_EQ (storedIndex(), 2);
        }

        // The test owns and deletes any alert left showing.
        if (auto* alert = b.getSaveAlert())
            delete alert;
    }

    // Clears the write-failure count so no later test inherits it.
    PresetFiles::Testing::failNextWrites (0);
}

TEST_F (PresetBar, AsksBeforeANameThatGetsTheExtensionReplacesAPreset)
{
    for (const auto confirm : { false, true })
    {
        auto& b = openBar (0);
        const auto before = TestSupport::contentOf (preset ("b"));

        // "b" without an extension becomes "b.Q735Preset", which exists, so the bar asks first and
        // writes nothing yet.
        b.onSaveAsChosen (juce::File (processor->presetFolder).getChildFile ("b"));
        auto* question = dynamic_cast<juce::AlertWindow*> (b.getSaveAlert());
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "File already exists");
        EXPECT_EQ (TestSupport::contentOf (preset ("b")), before);

        // The alert's answer, and its closing, arrive on the message loop.
        question->exitModalState (confirm ? 1 : 0);
        TestSupport::pumpUntil ([&b] { return b.getSaveAlert() == nullptr; });
        TestSupport::handlePendingMessages (2);

        EXPECT_EQ (b.getSaveAlert(), nullptr);
        // Confirmed, the file takes the live gain and the box moves to "b" (id 3). Declined, the
        // file is unchanged and "Default" stays selected.
        EXPECT_EQ (TestSupport::contentOf (preset ("b")) == before, ! confirm);
        EXPECT_EQ (TestSupport::presetEntry (preset ("b"), paramTag, kv_q735_eq1gain_sldr).getFloatValue(), confirm ? liveGain : gainOf ("b"));
        EXPECT_EQ (b.presetBox.getSelectedId(), confirm ? 3 : 1);
    }
}

TEST_F (PresetBar, DrawsTheRedDotAFiftiethOfItsWidthAcross)
{
    auto& b = openBar (0);
    // Paints the bar and tests one pixel against the dot's colour.
    const auto dotAt = [&b] (int x, int y) { return LookTest::paint (b).getPixelAt (x, y) == juce::Colour (0xffff0000); };

    // Before anything is stored, the red-dot entry reads as this text and no dot is drawn.
    ASSERT_EQ (processor->getTreeValue (redDotStateKey, extraTag).toString(), "Invalid Tree!!");
    EXPECT_FALSE (dotAt (4, 4));

    processor->setTreeValue (1, redDotStateKey, extraTag);
    // At width 400 a fiftieth is 8 pixels, so (4, 4) is inside the dot and (12, 8) is not.
    EXPECT_TRUE (dotAt (4, 4));
    EXPECT_FALSE (dotAt (12, 8));

    b.setSize (800, 76);
    // At width 800 the dot spans 16 pixels, so (12, 8) is now inside and (20, 8) is still outside.
    EXPECT_TRUE (dotAt (12, 8));
    EXPECT_FALSE (dotAt (20, 8));

    // After storeRedDotState the next paint shows no dot.
    b.storeRedDotState();
    EXPECT_FALSE (dotAt (8, 8));
}

TEST_F (PresetBar, StartsTheProcessorsChangeWatchASecondAfterOpeningAndStopsItOnClosing)
{
    // The times are measured from before the bar is made, so each is at least
    // as long as the bar's own; only what they imply is checked (a slow
    // machine may take more than a second to open the bar). The framework's
    // timers count whole milliseconds, so a second may end a little early.
    const auto opening = juce::Time::getMillisecondCounterHiRes();
    // Milliseconds since just before the bar was made.
    const auto since = [opening] { return juce::Time::getMillisecondCounterHiRes() - opening; };

    auto& b = openBar (0);
    const auto watchRunning = processor->isTimerRunning (0);
    const auto openedAfter = since();

    // Only when opening took clearly less than a second is the watch known not to have started
    // yet.
    if (openedAfter < 950.0)
    {
        EXPECT_FALSE (watchRunning) << "after " << openedAfter << " ms";
    }

    // Exactly one of the two is running: the processor's watch, or the bar's timer that starts it.
    EXPECT_NE (watchRunning, b.isTimerRunning (PresetManagerGui::processorTimerStart));
    // The red-dot timer ticks every 500 ms.
    EXPECT_EQ (b.getTimerInterval (PresetManagerGui::redDotTimer), 500);

    TestSupport::pumpUntil ([this] { return processor->isTimerRunning (0); });
    const auto startedAfter = since();
    ASSERT_TRUE (processor->isTimerRunning (0));
    EXPECT_GE (startedAfter, 990.0);
    EXPECT_FALSE (b.isTimerRunning (PresetManagerGui::processorTimerStart));

    set (kv_q735_eq1gain_sldr, 1.0f);
    // One tick of the watch after a change sets the red dot.
    processor->timerCallback (0);
    EXPECT_EQ (redDot(), 1);

    closeBar();
    // Closing the bar stops the watch, so a later change is not recorded as a modification.
    EXPECT_FALSE (processor->isTimerRunning (0));
    set (kv_q735_eq1gain_sldr, 2.0f);
    EXPECT_EQ (processor->presetModified.load(), 0);
}

TEST_F (PresetBar, ValuesSentAgainOrAPresetLoadShowNoRedDotAndAChangeDoes)
{
    auto& b = openBar (0);
    const auto dotShown = [&b] { return LookTest::paint (b).getPixelAt (4, 4) == juce::Colour (0xffff0000); };
    // The checks start only once the watch is running.
    ASSERT_TRUE (TestSupport::pumpUntil ([this] { return processor->isTimerRunning (0); }));
    b.storeRedDotState();

    // A host sends every parameter's current value again; the watch ticks.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getValue());

    // The same values sent again do not count as a change.
    processor->timerCallback (0);
    EXPECT_EQ (redDot(), 0);
    EXPECT_FALSE (dotShown());

    // The user loads "b" from the list.
    b.comboLook.listShown = 1;
    // The list is treated as shown, so selecting "b" loads it, and the load itself must not mark
    // the state as modified.
    select (b.presetPaths.indexOf (preset ("b").getFullPathName()) + 1);
    ASSERT_EQ (gain(), gainOf ("b"));
    processor->timerCallback (0);
    EXPECT_EQ (redDot(), 0);
    EXPECT_FALSE (dotShown());

    // A real change to Mix does set the dot at the next tick.
    set (kv_q735_mix_sldr, 40.0f);
    processor->timerCallback (0);
    EXPECT_EQ (redDot(), 1);
    EXPECT_TRUE (dotShown());
}

TEST_F (PresetBar, LaysOutItsPartsFromTheWidth)
{
    auto& b = openBar (0);

    struct Case { int width, height; juce::Rectangle<int> save, previous, box, next, saveAs; };
    // Widths scale with the bar: the save buttons take 14%, the step buttons 5.5% and the box 55%
    // of the width. At 400 that is 56, 22 and 220, halved at 200. Each part takes the bar's full
    // height and Save As ends at the right edge.
    const Case cases[] = {
        { 200, 19, { 0, 0, 28, 19 }, { 31, 0, 11, 19 }, { 45, 0, 110, 19 }, { 158, 0, 11, 19 }, { 172, 0, 28, 19 } },
        { 400, 38, { 0, 0, 56, 38 }, { 62, 0, 22, 38 }, { 90, 0, 220, 38 }, { 317, 0, 22, 38 }, { 344, 0, 56, 38 } },
    };

    for (const auto& c : cases)
    {
        b.setSize (c.width, c.height);
        EXPECT_EQ (b.saveButton.getBounds(), c.save) << c.width;
        EXPECT_EQ (b.previousButton.getBounds(), c.previous) << c.width;
        EXPECT_EQ (b.presetBox.getBounds(), c.box) << c.width;
        EXPECT_EQ (b.nextButton.getBounds(), c.next) << c.width;
        EXPECT_EQ (b.saveAsButton.getBounds(), c.saveAs) << c.width;
    }
}

TEST_F (PresetBar, ClosesItsListAndAlertAndDropsPendingActionsWhenClosed)
{
    auto& b = openBar (2, "b");
    b.comboLook.listShown = 1;
    PresetFiles::Testing::failNextWrites (1);
    set (kv_q735_eq1gain_sldr, 1.0f);
    // A failing write leaves an error alert open.
    click (b.saveButton);
    ASSERT_NE (b.getSaveAlert(), nullptr);
    // SafePointer becomes null once the alert is deleted, which shows whether closing the bar
    // removed it.
    juce::Component::SafePointer<juce::Component> alert (b.getSaveAlert());

    b.presetBox.showPopup();
    TestSupport::pumpUntil ([&b] { return b.presetBox.isPopupActive(); });
    ASSERT_TRUE (b.presetBox.isPopupActive());

    // The selected item's action, as the popup would run it after the bar is gone.
    std::function<void()> pending;

    // Takes item id 3's action out of the open popup's menu, to run it after the bar is gone.
    for (juce::PopupMenu::MenuItemIterator items (*b.presetBox.getRootMenu()); items.next();)
        if (items.getItem().itemID == 3)
            pending = items.getItem().action;

    ASSERT_NE (pending, nullptr);

    closeBar();
    EXPECT_EQ (alert.getComponent(), nullptr);
    // No modal component is left once the bar is closed.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Running the stale action loads nothing: the gain stays 1, not "b"'s 3.
    pending();
    EXPECT_EQ (gain(), 1.0f);
}

TEST_F (PresetNameEntry, ReadsEmptyFalseOrTheNameAndWritesOnlyBesideOtherEntries)
{
    struct Case { const char* extras; const char* read; const char* afterWrite; };
    // With no extra entries the name reads "Empty" and a write adds none. With other entries but
    // no name entry it reads "false" and a write adds one. The ID must match in case but the tag
    // need not, and of two matches the first is read.
    const Case cases[] = {
        { "", "Empty", "Empty" },
        { "<EXTRA id=\"kv_q735_version\" value=\"0\"/>", "false", "new" },
        { "<EXTRA id=\"KV_Q735_PRESETNAME\" value=\"upper\"/>", "false", "new" },
        { "<EXTRA id=\"kv_q735_version\" value=\"0\"/><extra id=\"kv_q735_presetname\" value=\"old\"/>"
          "<EXTRA id=\"kv_q735_presetname\" value=\"second\"/>", "old", "new" },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock blob;
        // A state blob with a Q735 root holding only the case's entries, loaded as a host would.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<Q735>" + juce::String (c.extras) + "</Q735>"), blob);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (processor->readPresetNameEntry(), c.read) << c.extras;
        processor->writePresetNameEntry ("new");
        EXPECT_EQ (processor->readPresetNameEntry(), c.afterWrite) << c.extras;
    }
}

TEST_F (PresetBar, TheWindowCatchesUpWithALoadedPresetAtItsNextPaint)
{
    // "b" as saved with another low-band frequency and the peak meter.
    set (kv_q735_eq1freq_sldr, 300.0f);
    // Meter mode 1 and the 300 Hz low-band frequency are saved into "b".
    processor->setTreeValue (1, ioMeterModeKey, extraTag);
    addPreset ("b", gainOf ("b"));

    set (kv_q735_eq1freq_sldr, 60.0f);
    processor->setTreeValue (0, ioMeterModeKey, extraTag);
    // The live state differs in frequency, meter mode, index and name, so each part of the
    // catch-up can be seen.
    processor->setTreeValue (0, presetIndexKey, extraTag);
    processor->writePresetNameEntry ("Default");

    auto& e = openEditor();
    auto& presetBar = e.panel.presetBar;
    ASSERT_FALSE (e.panel.meterModeInButton.getToggleState());
    ASSERT_EQ (e.panel.meter.displayMode, 1);
    ASSERT_EQ (e.panel.lb.stepFreqSlider.getValue(), e.panel.nearestLowBandStep (60));

    processor->setTreeValue (1, redDotStateKey, extraTag);
    presetBar.comboLook.listShown = 1;
    // With the list treated as shown, setting id 3 loads "b" once its change notice is handled.
    presetBar.presetBox.setSelectedId (3);

    // The change notice loads "b"; the window's next paint catches up.
    TestSupport::handlePendingMessages();
    ASSERT_EQ (storedIndex(), 2);
    // refreshRequested returns to 0 once the window has painted and caught up.
    TestSupport::pumpUntil ([&] { return presetBar.refreshRequested == 0; });

    EXPECT_EQ (gain(), gainOf ("b"));
    EXPECT_EQ (presetBar.refreshRequested, 0);
    // The panel's controls now show "b"'s frequency and meter mode, and the load left no red dot.
    EXPECT_EQ (e.panel.lb.stepFreqSlider.getValue(), e.panel.nearestLowBandStep (300));
    EXPECT_TRUE (e.panel.meterModeInButton.getToggleState());
    EXPECT_TRUE (e.panel.meterModeOutButton.getToggleState());
    EXPECT_EQ (e.panel.meter.displayMode, 0);
    EXPECT_EQ (redDot(), 0);
}

TEST_F (PresetBar, OpensItsListBelowTheBoxInThePanel)
{
    auto& e = openEditor();
    e.setSize (480, 1378);
    auto& presetBar = e.panel.presetBar;

    // Some level on the meter, and unsaved changes.
    auto block = TestSupport::noise<float> (2, 256, 3, 0.9);

    // Forty noisy blocks put a level on the meter before the screenshot.
    for (int i = 0; i < 40; ++i)
    {
        auto copy = block;
        process (copy);
        tickMeters();
    }

    // A red dot marks unsaved changes in the picture.
    processor->setTreeValue (1, redDotStateKey, extraTag);
    TestSupport::pumpUntil ([&] { return e.panel.meter.outputLevel > -100.0f; });
    TestSupport::waitForPaint (e);

    const auto rows = TestSupport::openList (presetBar.presetBox, 4);
    ASSERT_EQ (rows.size(), 4);
    TestSupport::pumpUntil ([&] { return presetBar.comboLook.listShown == 1; });
    EXPECT_EQ (presetBar.comboLook.listShown, 1);

    auto* list = rows[0]->getParentComponent();
    const auto box = presetBar.presetBox.getScreenBounds();
    // The popup's top may sit at most one pixel above the box's bottom, and the popup is at least
    // as wide as the box.
    EXPECT_GE (list->getScreenY(), box.getBottom() - 1);
    EXPECT_GE (list->getWidth(), box.getWidth());

    // The window with the list drawn over it, as the screen shows them.
    auto picture = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (picture);
        // The popup is its own window, so its snapshot is drawn onto the editor's at their screen
        // offset.
        const auto offset = list->getScreenPosition() - e.getScreenPosition();
        g.drawImageAt (list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f), offset.x, offset.y);
    }

    ASSERT_TRUE (TestSupport::saveScreenshot (picture, "panel-preset-list"));

    // Closes the popup so it does not outlive the test.
    presetBar.presetBox.hidePopup();
}

TEST_F (PresetBar, FollowsAStateRestoredByTheHostSoSaveWritesOnlyIntoThePresetItNames)
{
    struct Case
    {
        const char* what;
        const char* stateName;   // the restored state's preset-name entry; none: no settings entry at all
        bool onHostThread, saveAtOnce;
        const char* shown;
        int selectedId;
        const char* written;     // the file that Save writes, if any
    };

    // Save writes only when the restored state names a listed file and the bar has caught up. A
    // name without a file, or no name at all, selects nothing and Save writes nothing. Save
    // clicked before the bar's tick catches the box up but writes nothing.
    const Case cases[] = {
        { "a state of preset b", "b", false, false, "b", 3, "b" },
        { "the same, restored on a host thread", "b", true, false, "b", 3, "b" },
        { "a state of a preset without a file", "Zed", false, false, "Zed", 0, nullptr },
        { "a state without settings entries", nullptr, false, false, "", 0, nullptr },
        { "Save clicked before the bar has looked", "b", false, true, "b", 3, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Every preset file is rewritten, so one case's save does not leak into the next.
        for (const auto& name : listed)
            addPreset (name, gainOf (name));

        auto& b = openBar (0);
        b.comboLook.listShown = 1;
        // "A" is loaded and shown before the host restores a different state.
        select (2);
        ASSERT_EQ (gain(), gainOf ("A"));
        ASSERT_EQ (b.presetBox.getText(), "A");

        // What the host restores: other settings, under the name they were saved with.
        juce::MemoryBlock restored;

        if (c.stateName != nullptr)
        {
            // The restored state holds gain 9 under the case's name. The live gain then goes back
            // to "A"'s, so only the restore can bring 9.
            set (kv_q735_eq1gain_sldr, 9.0f);
            processor->getPresetState (c.stateName, restored);
            set (kv_q735_eq1gain_sldr, gainOf ("A"));
        }
        else
        {
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<Q735><PARAM id=\"" + kv_q735_eq1gain_sldr + "\" value=\"9\"/></Q735>"), restored);
        }

        const auto restore = [this, &restored] { processor->setStateInformation (restored.getData(), (int) restored.getSize()); };

        // A restore on another thread must still reach the bar.
        if (c.onHostThread)
            std::thread (restore).join();
        else
            restore();

        // The bar catches up at its next tick (or, with Save clicked at once, then).
        if (! c.saveAtOnce)
            TestSupport::pumpUntil ([&] { return b.presetBox.getText() == juce::String (c.shown); });

        // The restore has set the gain whatever the case.
        ASSERT_EQ (gain(), 9.0f);
        click (b.saveButton);

        EXPECT_EQ (b.presetBox.getText(), juce::String (c.shown));
        EXPECT_EQ (b.presetBox.getSelectedId(), c.selectedId);
        EXPECT_EQ (gain(), 9.0f);

        if (c.selectedId == 0 && c.stateName != nullptr)
            TestSupport::saveScreenshot (b, "preset-bar-unlisted-name");

        // Only the file named by the case takes gain 9; every other file keeps its own gain.
        for (const auto& name : listed)
            EXPECT_EQ (TestSupport::presetEntry (preset (name), paramTag, kv_q735_eq1gain_sldr).getFloatValue(),
                       c.written != nullptr && name == c.written ? 9.0f : gainOf (name)) << name;

        // Save never adds a file for an unlisted name.
        EXPECT_EQ (juce::File (processor->presetFolder).getNumberOfChildFiles (juce::File::findFiles), 4);
    }
}

TEST_F (PresetBar, WritingDefaultKeepsTheSharedSettingsAnotherInstanceChanged)
{
    for (const auto saveAs : { false, true })
    {
        SCOPED_TRACE (saveAs ? "Save As onto Default" : "Save with Default selected");
        // Default is rewritten each round, and this instance takes width 300, height 861, labels
        // off and the high-pass after Hammer.
        addPreset ("Default", 0.0f);
        processor->setTreeValue (300, widthKey, extraTag);
        processor->setTreeValue (861, heightKey, extraTag);
        processor->setTreeValue (false, labelModeKey, extraTag);
        processor->setTreeValue (1, kv_q735_hpfpos_btn, paramTag);

        auto& b = openBar (0);
        ASSERT_EQ (b.presetBox.getSelectedId(), 1);

        // Meanwhile another instance, with its window open, turns the labels
        // on, puts the high-pass before Hammer and sets the default size.
        {
            // The other instance and its editor are destroyed at the end of this block, before
            // this instance writes.
            PluginProcessor other;
            std::unique_ptr<PluginEditor> otherEditor (dynamic_cast<PluginEditor*> (other.createEditorIfNeeded()));
            ASSERT_NE (otherEditor, nullptr);
            TestSupport::HostWindow otherWindow (*otherEditor);
            TestSupport::handlePendingMessages (2);
            otherEditor->setSize (480, 1378);
            TestSupport::handlePendingMessages();
            ASSERT_EQ (otherEditor->getBounds(), juce::Rectangle<int> (0, 0, 480, 1378));

            otherEditor->handleSettingsMenuResult (PluginEditor::labelsItem);
            otherEditor->handleSettingsMenuResult (PluginEditor::preHammerItem);
            otherEditor->handleSettingsMenuResult (PluginEditor::defaultSizeItem);   // the first adds the entries
            otherEditor->handleSettingsMenuResult (PluginEditor::defaultSizeItem);
            // The editor is unregistered from its processor before the unique_ptr deletes it.
            other.editorBeingDeleted (otherEditor.get());
        }

        const auto defaultPreset = preset ("Default");
        // The other instance has written labels on into the Default file.
        ASSERT_EQ (TestSupport::presetEntry (defaultPreset, extraTag, labelModeKey), juce::String ("1"));

        set (kv_q735_eq1gain_sldr, 5.0f);

        if (saveAs)
            b.onSaveAsChosen (defaultPreset);
        else
            click (b.saveButton);

        // This instance's own settings go in; the shared ones stay as the file had them.
        EXPECT_EQ (TestSupport::presetEntry (defaultPreset, paramTag, kv_q735_eq1gain_sldr).getFloatValue(), 5.0f);
        // Labels, high-pass position and size keep the other instance's values from the file, even
        // though hpfpos is a parameter.
        EXPECT_EQ (TestSupport::presetEntry (defaultPreset, extraTag, labelModeKey), juce::String ("1"));
        EXPECT_EQ (TestSupport::presetEntry (defaultPreset, paramTag, kv_q735_hpfpos_btn).getFloatValue(), 0.0f);
        EXPECT_EQ (TestSupport::presetEntry (defaultPreset, extraTag, widthKey).getFloatValue(), 480.0f);
        EXPECT_EQ (TestSupport::presetEntry (defaultPreset, extraTag, heightKey).getFloatValue(), 1378.0f);
        EXPECT_EQ (b.getSaveAlert(), nullptr);

        // Any other preset takes this instance's own copies.
        processor->setTreeValue (300, widthKey, extraTag);
        processor->setTreeValue (false, labelModeKey, extraTag);
        b.onSaveAsChosen (preset ("mine"));
        // A preset other than Default takes this instance's own width and label mode.
        EXPECT_EQ (TestSupport::presetEntry (preset ("mine"), extraTag, widthKey).getIntValue(), 300);
        EXPECT_EQ (TestSupport::presetEntry (preset ("mine"), extraTag, labelModeKey), "0");
        ASSERT_TRUE (preset ("mine").deleteFile());

        closeBar();
    }
}

TEST_F (PresetBar, ChoosingAPresetDeletedMeanwhileWarnsRefreshesAndStaysOnTheLoadedOne)
{
    for (const auto byNextButton : { false, true })
    {
        SCOPED_TRACE (byNextButton ? "next button" : "list");
        addPreset ("b", gainOf ("b"));

        auto& b = openBar (0);
        // "A" is loaded, and the gain is then changed without saving.
        chooseInList (2);
        ASSERT_EQ (gain(), gainOf ("A"));
        set (kv_q735_eq1gain_sldr, 5.0f);   // unsaved

        if (byNextButton)
        {
            ASSERT_TRUE (preset ("b").deleteFile());
            click (b.nextButton);
        }
        else
        {
            const auto rows = TestSupport::openList (b.presetBox, 4);
            ASSERT_EQ (rows.size(), 4);
            ASSERT_TRUE (preset ("b").deleteFile());
            // The row for "b" is clicked after its file was deleted with the list open.
            clickRow (b.presetBox, *rows[2]);
        }

        TestSupport::pumpUntil ([&] { return b.getMissingFileWarning() != nullptr; });

        auto* warning = b.getMissingFileWarning();
        ASSERT_NE (warning, nullptr);
        EXPECT_EQ (warning->getName(), "WARNING");
        auto* dialog = dynamic_cast<juce::DialogWindow*> (warning);
        ASSERT_NE (dialog, nullptr);
        auto* message = dynamic_cast<juce::Label*> (dialog->getContentComponent());
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getText(), "File does not exist!");

        // Nothing was loaded; the list no longer offers the file, and the box
        // is back on the preset whose settings are loaded.
        EXPECT_EQ (gain(), 5.0f);
        // The list is rebuilt without "b", so "c" moves to index 2 and "A" keeps id 2.
        ASSERT_EQ (b.presetBox.getNumItems(), 3);
        EXPECT_EQ (b.presetBox.getItemText (2), "c");
        EXPECT_EQ (b.presetBox.getSelectedId(), 2);
        EXPECT_EQ (b.presetBox.getText(), "A");

        // Save writes that preset and re-creates nothing.
        click (b.saveButton);
        // Saving writes "A", the loaded preset, and never re-creates "b".
        EXPECT_FALSE (preset ("b").existsAsFile());
        EXPECT_EQ (TestSupport::presetEntry (preset ("A"), paramTag, kv_q735_eq1gain_sldr).getFloatValue(), 5.0f);

        delete warning;
        closeBar();
        // Restores "A"'s file for the next round; "b" is re-created at the loop's start.
        addPreset ("A", gainOf ("A"));
    }
}

TEST_F (PresetBar, SaveAsSaysWhyANameBeginningWithADotIsRefused)
{
    auto& b = openBar (0);

    for (const auto* chosen : { ".hidden", "..x", ".Q735Preset" })
    {
        SCOPED_TRACE (chosen);
        b.onSaveAsChosen (juce::File (processor->presetFolder).getChildFile (chosen));

        auto* alert = b.getSaveAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Error whilst saving");
        EXPECT_FALSE (alert->getDescription().contains ("Couldn't write")) << alert->getDescription();
        EXPECT_TRUE (alert->getDescription().contains ("temporary files")) << alert->getDescription();
        EXPECT_EQ (juce::File (processor->presetFolder).getNumberOfChildFiles (juce::File::findFiles), 4);
        delete alert;
    }
}

TEST_F (PresetBar, SaveWhenTheShownPresetsFileIsGoneWarnsAndWritesNothing)
{
    for (const auto renamed : { true, false })
    {
        SCOPED_TRACE (renamed ? "renamed, then the host restores a state of it" : "deleted while shown");

        for (const auto& name : listed)
            addPreset (name, gainOf (name));

        auto& b = openBar (0);
        b.comboLook.listShown = 1;
        select (3);
        ASSERT_EQ (gain(), gainOf ("b"));
        set (kv_q735_eq1gain_sldr, 5.0f);   // unsaved

        if (renamed)
        {
            // The host saves the project; the file is renamed; another preset
            // is chosen; the host opens the project again.
            juce::MemoryBlock project;
            // The project state holds "b" as the loaded preset, with the unsaved gain of 5.
            processor->getStateInformation (project);
            ASSERT_TRUE (preset ("b").moveFileTo (preset ("b renamed")));
            select (4);
            ASSERT_EQ (gain(), gainOf ("c"));
            processor->setStateInformation (project.getData(), (int) project.getSize());
            // After the restore the box shows "b" but selects nothing.
            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.presetBox.getText() == "b" && b.presetBox.getSelectedId() == 0; }));
        }
        else
        {
            ASSERT_TRUE (preset ("b").deleteFile());
        }

        // Maps each file in the preset folder to its bytes, so any write, rename or new file shows
        // up.
        const auto folderContent = [this]
        {
            std::map<juce::String, juce::MemoryBlock> files;

            for (auto& file : juce::File (processor->presetFolder).findChildFiles (juce::File::findFiles, false))
                files[file.getFileName()] = TestSupport::contentOf (file);

            return files;
        };

        const auto before = folderContent();
        b.refreshRequested = 0;
        // A real pointer click on Save.
        TestSupport::clickAt (b.saveButton.getScreenBounds().getCentre());
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return b.getMissingFileWarning() != nullptr; })) << "Save said nothing";

        auto* dialog = dynamic_cast<juce::DialogWindow*> (b.getMissingFileWarning());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "WARNING");
        auto* message = dynamic_cast<juce::Label*> (dialog->getContentComponent());
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getText(), "File does not exist!");

        // Nothing written, nothing re-created; the settings and the shown name stay.
        EXPECT_TRUE (folderContent() == before);
        EXPECT_FALSE (preset ("b").existsAsFile());
        EXPECT_EQ (gain(), 5.0f);
        EXPECT_EQ (b.presetBox.getText(), "b");
        EXPECT_EQ (b.presetBox.getSelectedId(), 0);
        EXPECT_EQ (b.refreshRequested, 0);

        closeBar();
        // Removes the renamed file; in the deleted round there is none.
        preset ("b renamed").deleteFile();
    }
}
