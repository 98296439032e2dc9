// The user guides: where the window looks for them, how it opens one, and the
// warning it shows when one is missing.
#include "EditorFixture.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace
{
    struct ProcessStatus
    {
        juce::String state;   // "Z" for a finished child that was never waited for
        int parent = 0;
        int session = 0;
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

        if (fields.size() < 4)
            return std::nullopt;

        return ProcessStatus { fields[0], fields[1].getIntValue(), fields[3].getIntValue() };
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

    // A line of a text file under /proc, such as "SigIgn:" of a process's status.
    juce::String procLine (const juce::File& file, const juce::String& key)
    {
        std::ifstream stream (file.getFullPathName().toStdString());

        for (std::string line; std::getline (stream, line);)
            if (juce::String (line).startsWith (key))
                return juce::String (line).fromFirstOccurrenceOf (key, false, false).trim();

        return {};
    }

    // The process's open descriptors and what each refers to, "0 /dev/null" and so on.
    juce::StringArray openDescriptors (const juce::File& process)
    {
        juce::StringArray found;
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator (process.getChildFile ("fd").getFullPathName().toStdString(), error))
            found.add (juce::String (entry.path().filename().string()) + " " + std::filesystem::read_symlink (entry.path(), error).string());

        found.sort (true);
        return found;
    }

    // While it exists, this process holds a descriptor that a started program
    // would inherit, blocks SIGUSR1 and ignores SIGUSR2, as hosts may.
    class HostProcessSettings
    {
    public:
        HostProcessSettings()
        {
            sigset_t blocked;
            sigemptyset (&blocked);
            sigaddset (&blocked, SIGUSR1);
            pthread_sigmask (SIG_BLOCK, &blocked, &previousMask);

            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction (SIGUSR2, &ignore, &previousAction);
        }

        ~HostProcessSettings()
        {
            close (inheritable);
            sigaction (SIGUSR2, &previousAction, nullptr);
            pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
        }

        const int inheritable = open ("/dev/zero", O_RDONLY);   // no O_CLOEXEC

    private:
        sigset_t previousMask;
        struct sigaction previousAction {};
    };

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

TEST_F (UserGuides, TheViewerGetsNoneOfTheHostsFilesAndSignalSettings)
{
    // The viewer notes its process id and then waits as the program that it
    // runs, whose open files and signal settings are read from /proc.
    const auto pidFile = TestSupport::documentsFolder().getChildFile ("viewer-pid");
    installViewer ("echo $$ > \"" + pidFile.getFullPathName() + "\"\nexec sleep 60");

    guideFolder().createDirectory();
    ASSERT_TRUE (guideFolder().getChildFile ("Q735 Velmora User Guide-JA.pdf").replaceWithText ("%PDF"));

    {
        const HostProcessSettings host;
        ASSERT_GE (host.inheritable, 0);
        openEditor().handleSettingsMenuResult (PluginEditor::japaneseGuideItem);
    }

    environment.restore();

    int pid = 0;
    juce::File viewer;
    ASSERT_TRUE (TestSupport::pumpUntil ([&]
    {
        pid = pidFile.loadFileAsString().getIntValue();
        viewer = juce::File ("/proc").getChildFile (juce::String (pid));
        return pid > 0 && viewer.getChildFile ("comm").loadFileAsString().trim() == "sleep";
    }, 30000)) << "the viewer did not start";

    // While the program is being loaded, the loader holds a library open for
    // a moment; what the program got from its starter stays open for good.
    const juce::String expectedDescriptors ("0 /dev/null, 1 /dev/null, 2 /dev/null");
    juce::String descriptors;
    TestSupport::pumpUntil ([&]
    {
        descriptors = openDescriptors (viewer).joinIntoString (", ");
        return descriptors == expectedDescriptors;
    });

    const auto blocked = procLine (viewer.getChildFile ("status"), "SigBlk:");
    const auto ignored = procLine (viewer.getChildFile ("status"), "SigIgn:");
    const auto status = processStatus (viewer);
    kill (pid, SIGTERM);

    EXPECT_EQ (descriptors, expectedDescriptors);
    // The C library keeps the signals from 32 up to SIGRTMIN for itself; no
    // program can block, ignore or handle them through it, and its posix_spawn
    // leaves them ignored in every program it starts.
    juce::uint64 libraryOwn = 0;

    for (int signal = 32; signal < SIGRTMIN; ++signal)
        libraryOwn |= juce::uint64 (1) << (signal - 1);

    ASSERT_TRUE (blocked.isNotEmpty() && ignored.isNotEmpty());
    EXPECT_EQ ((juce::uint64) blocked.getHexValue64() & ~libraryOwn, 0u) << "blocked: " << blocked;
    EXPECT_EQ ((juce::uint64) ignored.getHexValue64() & ~libraryOwn, 0u) << "ignored: " << ignored;
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->session, pid) << "the viewer does not lead a session of its own";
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
