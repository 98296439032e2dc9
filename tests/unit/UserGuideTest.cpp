// The user guides: where the window looks for them, how it opens one, and the
// warning it shows when one is missing.
#include "EditorFixture.h"

#include <fstream>
#include <optional>
#include <unistd.h>

namespace
{
    struct ProcessStatus
    {
        juce::String state;   // "Z" for a finished child that was never waited for
        int parent = 0;
    };

    // What /proc says of a process; nothing when it is gone.
    std::optional<ProcessStatus> processStatus (const juce::File& folder)
    {
        // (Files under /proc report no length, so read them as a stream.)
        std::ifstream stream (folder.getChildFile ("stat").getFullPathName().toStdString());
        std::string text;

        if (! std::getline (stream, text))
            return std::nullopt;

        const auto fields = juce::StringArray::fromTokens (juce::String (text).fromLastOccurrenceOf (")", false, false).trim(), true);

        if (fields.size() < 2)
            return std::nullopt;

        return ProcessStatus { fields[0], fields[1].getIntValue() };
    }

    // Children of this process that have finished but were never waited for.
    int zombieChildren()
    {
        int count = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
            if (const auto status = processStatus (entry.getFile()))
                if (status->state == "Z" && status->parent == (int) getpid())
                    ++count;

        return count;
    }

    class UserGuides : public EditorFixture
    {
    protected:
        PluginEditor& openRecordingEditor()
        {
            auto& e = openEditor();
            e.launchCommand = [this] (const juce::StringArray& command) { launched.add (command.joinIntoString ("|")); };
            return e;
        }

        juce::File guideFolder() const
        {
            return TestSupport::documentsFolder().getChildFile ("Korvane/Q735 Velmora/User Guides");
        }

        static juce::DialogWindow* findWarning()
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    if (dialog->getName() == "WARNING")
                        return dialog;

            return nullptr;
        }

        // A stand-in "xdg-open", first on the PATH until the environment is restored.
        void installViewer (const juce::String& shellLines)
        {
            const auto folder = TestSupport::documentsFolder().getChildFile ("viewer");
            folder.createDirectory();
            const auto viewer = folder.getChildFile ("xdg-open");
            ASSERT_TRUE (viewer.replaceWithText ("#!/bin/sh\n" + shellLines + "\n", false, false, "\n"));
            ASSERT_TRUE (viewer.setExecutePermission (true));
            environment.set ("PATH", (folder.getFullPathName() + ":" + juce::String (std::getenv ("PATH"))).toRawUTF8());
        }

        juce::StringArray launched;
        TestSupport::Environment environment;
    };
}

TEST_F (UserGuides, LiveInTheDocumentsFolder)
{
    auto& e = openEditor();
    const auto base = guideFolder().getFullPathName() + "/Q735 Velmora User Guide-";

    EXPECT_EQ (e.userGuideEn, base + "EN.pdf");
    EXPECT_EQ (e.userGuideDe, base + "DE.pdf");
    EXPECT_EQ (e.userGuideJa, base + "JA.pdf");
}

TEST_F (UserGuides, HaveNoPathWithoutADocumentsFolder)
{
    environment.set (Platform::documentsFolderVariable, "not/absolute");
    auto& e = openRecordingEditor();
    environment.restore();

    EXPECT_TRUE (e.userGuideEn.isEmpty() && e.userGuideDe.isEmpty() && e.userGuideJa.isEmpty());

    e.handleSettingsMenuResult (PluginEditor::englishGuideItem);
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_NE (e.getWarningDialog(), nullptr);
}

TEST_F (UserGuides, OpensAnExistingFileWithItsPathAsOneArgument)
{
    guideFolder().createDirectory();
    const auto odd = guideFolder().getChildFile ("it's \"odd\"; $(touch pwned) `x`.pdf");
    ASSERT_TRUE (odd.replaceWithText ("%PDF"));
    ASSERT_TRUE (guideFolder().getChildFile ("Q735 Velmora User Guide-DE.pdf").replaceWithText ("%PDF"));

    auto& e = openRecordingEditor();
    e.userGuideEn = odd.getFullPathName();

    e.handleSettingsMenuResult (PluginEditor::englishGuideItem);
    e.handleSettingsMenuResult (PluginEditor::germanGuideItem);

    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], "xdg-open|" + odd.getFullPathName());
    EXPECT_EQ (launched[1], "xdg-open|" + e.userGuideDe);
    EXPECT_EQ (e.getWarningDialog(), nullptr);
}

TEST_F (UserGuides, RunsTheViewerWithoutAShell)
{
    // The real launcher, with a stand-in viewer that records its arguments.
    const auto record = TestSupport::documentsFolder().getChildFile ("arguments");
    installViewer ("printf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName() + "\"");

    guideFolder().createDirectory();
    const auto odd = guideFolder().getChildFile ("a 'b' \"c\"; $(touch pwned).pdf");
    ASSERT_TRUE (odd.replaceWithText ("%PDF"));

    auto& e = openEditor();
    e.userGuideJa = odd.getFullPathName();
    e.handleSettingsMenuResult (PluginEditor::japaneseGuideItem);

    const auto expected = "1\n" + odd.getFullPathName() + "\n";
    TestSupport::pumpUntil ([&] { return record.loadFileAsString() == expected; });
    environment.restore();

    EXPECT_EQ (record.loadFileAsString(), expected);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    // The finished viewer is waited for while the window stays open.
    TestSupport::pumpUntil ([] { return zombieChildren() == 0; });
    EXPECT_EQ (zombieChildren(), 0);
}

TEST_F (UserGuides, AViewerStillRunningWhenTheWindowClosesLeavesNoZombie)
{
    const auto pidFile = TestSupport::documentsFolder().getChildFile ("viewer-pid");
    installViewer ("echo $$ > \"" + pidFile.getFullPathName() + "\"\nsleep 0.3");

    guideFolder().createDirectory();
    ASSERT_TRUE (guideFolder().getChildFile ("Q735 Velmora User Guide-JA.pdf").replaceWithText ("%PDF"));

    const auto zombiesBefore = zombieChildren();
    openEditor().handleSettingsMenuResult (PluginEditor::japaneseGuideItem);
    closeEditor();
    environment.restore();

    TestSupport::pumpUntil ([&] { return pidFile.loadFileAsString().getIntValue() > 0; });
    const auto pid = pidFile.loadFileAsString().getIntValue();
    ASSERT_GT (pid, 0) << "the viewer did not start";
    const auto viewer = juce::File ("/proc").getChildFile (juce::String (pid));

    // Wait until the viewer has finished: gone, or a zombie of whichever process is its parent.
    TestSupport::pumpUntil ([&]
    {
        const auto status = processStatus (viewer);
        return ! status.has_value() || status->state == "Z";
    });

    TestSupport::pumpUntil ([&] { return zombieChildren() == zombiesBefore; });
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}

TEST_F (UserGuides, WarnsWhenTheGuideIsMissingOrNotAFile)
{
    guideFolder().getChildFile ("folder.pdf").createDirectory();

    const juce::String paths[] = {
        guideFolder().getChildFile ("missing.pdf").getFullPathName(),
        guideFolder().getChildFile ("folder.pdf").getFullPathName(),
        juce::String()
    };

    for (auto& path : paths)
    {
        SCOPED_TRACE (path);
        auto& e = openRecordingEditor();
        e.userGuideEn = path;
        e.handleSettingsMenuResult (PluginEditor::englishGuideItem);
        TestSupport::pumpUntil ([] { return findWarning() != nullptr; });

        EXPECT_TRUE (launched.isEmpty());
        auto* dialog = findWarning();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog, e.getWarningDialog());

        auto* label = dynamic_cast<juce::Label*> (dialog->getContentComponent());
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), "File does not exist!");

        // Closing the window closes the dialog with it.
        closeEditor();
        TestSupport::pumpUntil ([] { return findWarning() == nullptr; });
        EXPECT_EQ (findWarning(), nullptr);
    }
}
