// The settings menu: what it offers, read from the shared "Default" preset,
// and what each choice writes into the preset files and the instance's state.
#include "EditorFixture.h"
#include "PresetFileSupport.h"

#include <map>
#include <vector>

namespace
{
    // One flattened menu item. Submenu headers are recorded with id 0 and no tick, and the items
    // under them carry the header's text in submenu.
    struct MenuEntry
    {
        juce::String submenu;   // empty for a top-level item
        int id;
        juce::String text;
        bool ticked;

        // Compares all four fields, so a difference in id, text or tick makes the menu comparison
        // fail.
        bool operator== (const MenuEntry& o) const
        {
            return submenu == o.submenu && id == o.id && text == o.text && ticked == o.ticked;
        }
    };

    // Lets gtest print both vectors readably when a menu comparison fails.
    std::ostream& operator<< (std::ostream& s, const MenuEntry& e)
    {
        return s << "[" << e.submenu << "] " << e.id << " \"" << e.text << "\"" << (e.ticked ? " ticked" : "");
    }

    // Walks the menu depth first: each submenu header is followed at once by its own items, so the
    // vector keeps the order shown on screen.
    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu, const juce::String& submenu = {})
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // (The framework greys out a submenu without items.)
            EXPECT_TRUE (item.isEnabled || (item.subMenu != nullptr && item.subMenu->getNumItems() == 0)) << item.text;

            if (item.subMenu != nullptr)
            {
                entries.push_back ({ submenu, 0, item.text, false });
                // The header text becomes the submenu name of the inner items. At deeper nesting,
                // an item would be named only after its nearest header.
                const auto inner = entriesOf (*item.subMenu, item.text);
                entries.insert (entries.end(), inner.begin(), inner.end());
            }
            else
            {
                // Plain items keep their command id and tick, which is what the tests compare
                // against the expected layout.
                entries.push_back ({ submenu, item.itemID, item.text, item.isTicked });
            }
        }

        return entries;
    }

    class SettingsMenu : public EditorFixture
    {
    protected:
        juce::File preset (const juce::String& name) const
        {
            // The path of a named preset in the processor's preset folder, with the preset
            // extension added.
            return juce::File (processor->presetFolder).getChildFile (name + presetExtension);
        }

        // Rewrites a preset file's settings entry; a null value removes it.
        void setEntry (const juce::File& file, const juce::String& tag, const juce::String& id, const char* value)
        {
            auto root = PresetFiles::readPreset (file);
            ASSERT_NE (root, nullptr) << file.getFullPathName();

            for (auto* child = root->getFirstChildElement(); child != nullptr;)
            {
                // The next sibling is fetched first because removeChildElement with true deletes
                // the child. Every entry with this tag and id is removed, duplicates included.
                auto* next = child->getNextElement();

                if (child->hasTagName (tag) && child->getStringAttribute ("id") == id)
                    root->removeChildElement (child, true);

                child = next;
            }

            // With a null value the file keeps no entry at all, which is how the tests model a
            // missing setting.
            if (value != nullptr)
            {
                auto* entry = root->createNewChildElement (tag);
                entry->setAttribute ("id", id);
                entry->setAttribute ("value", value);
            }

            // The changed tree is written back to the same file, so the next menu rebuild or
            // editor reads it.
            ASSERT_TRUE (PresetFiles::writePresetBlob (*root, file));
        }

        void removeAll (const juce::File& file, const juce::String& tag)
        {
            auto root = PresetFiles::readPreset (file);
            ASSERT_NE (root, nullptr);
            // Removes every entry with this tag, whatever its id.
            root->deleteAllChildElementsWithTagName (tag);
            ASSERT_TRUE (PresetFiles::writePresetBlob (*root, file));
        }

        static juce::String entry (const juce::File& file, const juce::String& tag, const juce::String& id)
        {
            return TestSupport::presetEntry (file, tag, id);
        }

        // Copies of "Default" under further names, as a user's folder holds them.
        void addPresets (std::initializer_list<const char*> names)
        {
            // Each copy starts from the current Default, so the copies get only the changes made
            // to Default before this call.
            for (auto* name : names)
                ASSERT_TRUE (preset ("Default").copyFileTo (preset (name)));
        }

        // Builds the whole flattened menu: About (1), the User Guide submenu (4, 6, 8), the label
        // item (13, always ticked), the HPF header, the given high-pass items, and Set Default
        // Size (12).
        std::vector<MenuEntry> expectedMenu (const char* labelText, std::vector<MenuEntry> highPass) const
        {
            std::vector<MenuEntry> expected {
                { "", 1, "About", false },
                { "", 0, "User Guide", false },
                { "User Guide", 4, "English", false },
                { "User Guide", 6, "German", false },
                { "User Guide", 8, "Japanese", false },
                { "", 13, labelText, true },
                { "", 0, "HPF", false }
            };

            expected.insert (expected.end(), highPass.begin(), highPass.end());
            expected.push_back ({ "", 12, "Set Default Size", false });
            return expected;
        }
    };
}

TEST_F (SettingsMenu, ShowsTheLabelSettingOfTheDefaultPreset)
{
    struct Case { const char* stored; const char* text; };
    // A missing entry reads as OFF, the same as "0".
    const Case cases[] = { { "1", "Show Labels: ON" }, { "0", "Show Labels: OFF" }, { nullptr, "Show Labels: OFF" } };

    auto& e = openEditor();
    // With the fixture's Default preset unchanged, Post Hammer is the ticked high-pass item.
    const std::vector<MenuEntry> postHammer { { "HPF", 15, "Pre Hammer", false }, { "HPF", 14, "Post Hammer", true } };

    for (auto& c : cases)
    {
        // Default is rewritten before each rebuild with the editor already open, so the menu must
        // be read from the file each time.
        setEntry (preset ("Default"), extraTag, labelModeKey, c.stored);
        EXPECT_EQ (entriesOf (e.rebuildSettingsMenu()), expectedMenu (c.text, postHammer)) << (c.stored ? c.stored : "missing");
    }
}

TEST_F (SettingsMenu, TicksTheHighPassPositionOfTheDefaultPreset)
{
    struct Case { const char* stored; std::vector<MenuEntry> items; };
    // "2" matches neither position. The HPF submenu comes out empty, which entriesOf accepts as a
    // greyed-out header.
    const Case cases[] = {
        { "0", { { "HPF", 15, "Pre Hammer", true }, { "HPF", 14, "Post Hammer", false } } },
        { "1", { { "HPF", 15, "Pre Hammer", false }, { "HPF", 14, "Post Hammer", true } } },
        { "2", {} }
    };

    auto& e = openEditor();

    for (auto& c : cases)
    {
        setEntry (preset ("Default"), paramTag, kv_q735_hpfpos_btn, c.stored);
        EXPECT_EQ (entriesOf (e.rebuildSettingsMenu()), expectedMenu ("Show Labels: OFF", c.items)) << c.stored;
    }

    // An unreadable "Default" reads as off and "Pre Hammer".
    preset ("Default").replaceWithText ("not a state");
    EXPECT_EQ (entriesOf (e.rebuildSettingsMenu()),
               expectedMenu ("Show Labels: OFF", { { "HPF", 15, "Pre Hammer", true }, { "HPF", 14, "Post Hammer", false } }));
}

TEST_F (SettingsMenu, ShowLabelsTogglesTheSettingInEveryPresetAndTheState)
{
    addPresets ({ "b", "A", "c" });
    // Default starts with labels on, so the first toggle writes "0" and the second writes "1".
    setEntry (preset ("Default"), extraTag, labelModeKey, "1");
    auto& e = openEditor();

    for (auto expected : { "0", "1" })
    {
        e.handleSettingsMenuResult (PluginEditor::labelsItem);

        for (auto* name : { "Default", "b", "A", "c" })
            EXPECT_EQ (entry (preset (name), extraTag, labelModeKey), expected) << name;

        // The instance's state tree follows the files, holding the same value as an integer.
        EXPECT_EQ ((int) processor->getTreeValue (labelModeKey, extraTag), juce::String (expected).getIntValue());
    }
}

TEST_F (SettingsMenu, HighPassChoiceIsStoredEverywhereAndAppliedAtOnce)
{
    addPresets ({ "b", "A", "c" });
    auto& e = openEditor();

    struct Case { int item; const char* stored; float position; };
    const Case cases[] = { { PluginEditor::preHammerItem, "0", 0.0f }, { PluginEditor::postHammerItem, "1", 1.0f } };

    for (auto& c : cases)
    {
        // Each choice writes "0" or "1" into every preset and the state tree. It also sets
        // parameterMirror.hpfpos to 0.0 or 1.0, so the audio side sees it without a reload.
        e.handleSettingsMenuResult (c.item);

        for (auto* name : { "Default", "b", "A", "c" })
            EXPECT_EQ (entry (preset (name), paramTag, kv_q735_hpfpos_btn), c.stored) << name;

        EXPECT_EQ (processor->getTreeValue (kv_q735_hpfpos_btn, paramTag).toString(), c.stored);
        EXPECT_EQ (processor->parameterMirror.hpfpos.load(), c.position);
    }
}

TEST_F (SettingsMenu, SetDefaultSizeWritesTheCurrentSizeFromTheFirstUse)
{
    addPresets ({ "b", "A", "c" });

    // (The preset bar brings every file's name entry up to date when the window opens.)
    auto& e = openEditor();
    e.setSize (360, 1034);
    // The panel follows setSize, so the test waits until it has the new bounds before the size is
    // stored.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.panel.getBounds() == juce::Rectangle<int> (0, 0, 360, 1034); }));

    // With every extra entry of Default gone, the menu command must create the width and height
    // entries, not just update them.
    removeAll (preset ("Default"), extraTag);
    std::map<juce::String, juce::MemoryBlock> others;

    for (auto* name : { "b", "A", "c" })
        others[name] = TestSupport::contentOf (preset (name));

    e.handleSettingsMenuResult (PluginEditor::defaultSizeItem);
    {
        auto root = PresetFiles::readPreset (preset ("Default"));
        ASSERT_NE (root, nullptr);
        juce::StringArray extras;

        for (auto* child : root->getChildWithTagNameIterator (extraTag))
            extras.add (child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));

        // The entries are added holding the size the window has.
        EXPECT_EQ (extras.joinIntoString (" "), "= " + widthKey + "=360.0 " + heightKey + "=1034.0");
    }
    // The state tree receives the same width and height as the file.
    EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), 360);
    EXPECT_EQ ((int) processor->getTreeValue (heightKey, extraTag), 1034);

    e.setSize (480, 1378);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return e.panel.getWidth() == 480; }));
    // A second use with a new size overwrites the entries the first use added.
    e.handleSettingsMenuResult (PluginEditor::defaultSizeItem);
    EXPECT_EQ (entry (preset ("Default"), extraTag, widthKey).getDoubleValue(), 480.0);
    EXPECT_EQ (entry (preset ("Default"), extraTag, heightKey).getDoubleValue(), 1378.0);

    for (auto* name : { "b", "A", "c" })
        EXPECT_EQ (TestSupport::contentOf (preset (name)), others[name]) << name;

    // A new instance opens at the stored default size.
    closeEditor();
    // A fresh processor reads the stored default size. With the window at the origin, its
    // bottom-right corner is 480 × 1378.
    processor = std::make_unique<PluginProcessor>();
    EXPECT_EQ (openEditor().getBounds().getBottomRight(), juce::Point<int> (480, 1378));
}

namespace
{
    // The ways Default can be unusable: a second file also named default, a file that cannot be
    // parsed, or no file at all.
    enum class DefaultFault { secondDefault, unparsable, missing };

    class SetDefaultSize : public SettingsMenu, public ::testing::WithParamInterface<DefaultFault> {};
}

TEST_P (SetDefaultSize, WritesOnlyTheReadableDefault)
{
    const auto fault = GetParam();
    addPresets ({ "b" });

    if (fault == DefaultFault::secondDefault)
        addPresets ({ "default" });
    else if (fault == DefaultFault::unparsable)
        preset ("Default").replaceWithText ("VC2! broken");
    else
        preset ("Default").deleteFile();

    auto& e = openEditor();
    // This list, with the default file moved first, is what the write chooses from, so list[0] is
    // the only file expected to change.
    const auto list = PresetFiles::moveDefaultFirst (PresetFiles::findPresetFiles (processor->presetFolder, {}));

    std::vector<std::pair<juce::File, juce::MemoryBlock>> before;
    for (auto& path : list)
        before.emplace_back (juce::File (path), TestSupport::contentOf (juce::File (path)));

    e.handleSettingsMenuResult (PluginEditor::defaultSizeItem);

    for (auto& [file, content] : before)
    {
        // With two defaults, only the first in the list is written, holding the width 240 the
        // editor has at this point. With the other two faults no file changes at all.
        if (fault == DefaultFault::secondDefault && file.getFullPathName() == list[0])
        {
            EXPECT_NE (TestSupport::contentOf (file), content);
            EXPECT_EQ (entry (file, extraTag, widthKey).getDoubleValue(), 240.0);
        }
        else
        {
            EXPECT_EQ (TestSupport::contentOf (file), content) << file.getFileName();
        }
    }

    // The number of files is unchanged, so no new Default is created when it is broken or missing.
    EXPECT_EQ (PresetFiles::findPresetFiles (processor->presetFolder, {}).size(), list.size());
}

INSTANTIATE_TEST_SUITE_P (Faults, SetDefaultSize,
                          ::testing::Values (DefaultFault::secondDefault, DefaultFault::unparsable, DefaultFault::missing));

TEST_F (SettingsMenu, DismissingChangesNothing)
{
    addPresets ({ "b" });
    auto& e = openEditor();
    const auto before = TestSupport::contentOf (preset ("Default"));
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // 0 is the result a dismissed menu reports. Pending messages are then handled, so any deferred
    // work would show up in the checks below.
    e.handleSettingsMenuResult (0);
    TestSupport::handlePendingMessages (2);

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (TestSupport::contentOf (preset ("Default")), before);
    EXPECT_EQ (after, state);
    // Dismissing must not ask for the about box either.
    EXPECT_FALSE (e.isAboutBoxRequested());
}

TEST_F (SettingsMenu, ClosingTheWindowWithTheMenuOpenIsSafe)
{
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int round = 0; round < 3; ++round)
    {
        auto& e = openEditor();
        // The mouse is put on the button before the click, so the menu opens there as one modal
        // component.
        juce::Desktop::setMousePosition (e.settingsButton.getScreenBounds().getCentre());
        e.settingsButton.triggerClick();
        TestSupport::pumpUntil ([modal] { return modal->getNumModalComponents() == 1; });
        ASSERT_EQ (modal->getNumModalComponents(), 1) << "the menu did not open";

        // The menu reports its dismissal after the window is gone.
        closeEditor();
        // The menu goes away asynchronously, so the test waits for it. Three rounds check that
        // every opening and closing leaves no modal component behind.
        TestSupport::pumpUntil ([modal] { return modal->getNumModalComponents() == 0; });
        TestSupport::handlePendingMessages (2);
        EXPECT_EQ (modal->getNumModalComponents(), 0);
    }
}
