// What the plug-in reads from the preset folder that every instance shares:
// neither a pipe nor a link to a device in it holds up an instance, and the
// window's twice-a-second look at the "Default" preset reads the file only
// when it has changed.
#include "EditorFixture.h"
#include "OwnProcessSupport.h"
#include "PresetFileSupport.h"
#include "editor/PresetManagerGui.h"

#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Set in the process that a watched test runs in.
    constexpr const char* watchedVariable = "VELMORA_WATCHED_TEST";

    bool isWatchedProcess()
    {
        return std::getenv (watchedVariable) != nullptr;
    }

    long residentBytes (pid_t process)
    {
        std::ifstream statm ("/proc/" + std::to_string (process) + "/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * sysconf (_SC_PAGESIZE);
    }

    // Runs the current test again in a process of its own and waits for it.
    // A process that has not finished within a generous limit, or whose memory
    // has grown past anything a preset could need, is stopped: a regression
    // then fails the test instead of hanging the suite or filling the machine.
    ::testing::AssertionResult passesInWatchedProcess()
    {
        const auto child = TestSupport::startTestsInOwnProcess (TestSupport::currentTestName(), { { watchedVariable, "1" } });

        if (child < 0)
            return ::testing::AssertionFailure() << "could not start this test program again";

        constexpr double limitMs = 180000.0;
        constexpr long memoryLimit = 2L << 30;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        int status = 0;

        while (waitpid (child, &status, WNOHANG) == 0)
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            const auto memory = residentBytes (child);

            if (elapsed > limitMs || memory > memoryLimit)
            {
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                return ::testing::AssertionFailure() << "stopped after " << (int) (elapsed / 1000.0) << " s holding "
                                                     << (memory >> 20) << " MiB";
            }

            juce::Thread::sleep (20);
        }

        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return ::testing::AssertionFailure() << "the watched process "
                                                 << (WIFSIGNALED (status) ? "died of signal " + std::to_string (WTERMSIG (status))
                                                                          : "failed");

        return ::testing::AssertionSuccess();
    }

    class PresetFileReads : public EditorFixture
    {
    protected:
        juce::File preset (const juce::String& name) const
        {
            return juce::File (processor->presetFolder).getChildFile (name + presetExtension);
        }

        // Lets the label timer run: Shift shows the value boxes at one tick
        // and they go again at a later one.
        void letTheLabelTimerTickTwice (PluginGUI& panel)
        {
            {
                const TestSupport::HeldKey shift (XK_Shift_L);
                ASSERT_TRUE (TestSupport::pumpUntil ([&] { return panel.mixLook.valueBoxShown; }));
            }

            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! panel.mixLook.valueBoxShown; }));
        }
    };

    struct SpecialFile
    {
        const char* what;
        const char* name;
        bool pipe;   // else a link to /dev/zero
    };

    void PrintTo (const SpecialFile& file, std::ostream* out)   { *out << file.what; }

    const SpecialFile specialFiles[] = {
        { "a pipe among the presets", "Z", true },
        { "a link to a device among the presets", "Z", false },
        { "a pipe as the Default preset", "Default", true },
        { "a link to a device as the Default preset", "Default", false },
    };

    class SpecialPresetFiles : public PresetFileReads, public ::testing::WithParamInterface<SpecialFile>
    {
    protected:
        // The test itself runs in a watched process of its own; this one only waits for it.
        void SetUp() override
        {
            if (isWatchedProcess())
                PresetFileReads::SetUp();
        }
    };
}

TEST_P (SpecialPresetFiles, NeverHoldUpAnInstanceTheListOrTheWindow)
{
    if (! isWatchedProcess())
    {
        EXPECT_TRUE (passesInWatchedProcess()) << GetParam().what;
        return;
    }

    const auto special = preset (GetParam().name);
    special.deleteFile();

    if (GetParam().pipe)
        ASSERT_EQ (mkfifo (special.getFullPathName().toRawUTF8(), 0600), 0);
    else
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (special, true));

    // A new instance: listing, renumbering, name sync, the start-up load.
    {
        PluginProcessor started;
        EXPECT_TRUE (started.presetFiles.contains (special.getFullPathName()));
    }

    // The window reads the shared settings; the bar lists, renumbers and loads each entry.
    auto& panel = openEditor().panel;
    auto& bar = panel.presetBar;
    bar.comboLook.listShown = 1;
    bar.refreshPresetList();
    const auto index = bar.presetPaths.indexOf (special.getFullPathName());
    ASSERT_GE (index, 0);

    for (int i = 0; i < bar.presetPaths.size(); ++i)
    {
        bar.presetBox.setSelectedId (i + 1, juce::dontSendNotification);
        bar.comboBoxChanged (&bar.presetBox);
    }

    // The settings menu writes into every preset and reads the "Default" preset
    // (the labels go on and off again).
    editor->handleSettingsMenuResult (PluginEditor::labelsItem);
    editor->handleSettingsMenuResult (PluginEditor::labelsItem);
    editor->handleSettingsMenuResult (PluginEditor::defaultSizeItem);
    letTheLabelTimerTickTwice (panel);

    // Saving over the entry puts a preset file in its place.
    bar.presetBox.setSelectedId (index + 1, juce::dontSendNotification);
    bar.buttonClicked (&bar.saveButton);
    EXPECT_NE (PresetFiles::readPreset (special), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Kinds, SpecialPresetFiles, ::testing::ValuesIn (specialFiles));

TEST_F (PresetFileReads, TheWindowReadsTheDefaultPresetAgainOnlyOnceItHasChanged)
{
    // A "Default" preset saved a while ago, without the labels.
    const auto defaultPreset = preset ("Default");
    ASSERT_TRUE (defaultPreset.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));

    // Its copy there changed its change time: only once that lies far enough
    // behind too can no later change go unseen.
    ASSERT_TRUE (TestSupport::pumpUntil ([&]
    {
        const auto stamp = Platform::stampOf (defaultPreset);
        return stamp.has_value()
            && juce::Time::currentTimeMillis() * 1000000 - stamp->lastChangeNs() > PresetFiles::CachedPreset::settlingNs;
    }));

    auto& panel = openEditor().panel;
    letTheLabelTimerTickTwice (panel);

    const auto readBefore = PresetFiles::Testing::bytesRead();
    letTheLabelTimerTickTwice (panel);
    EXPECT_EQ (PresetFiles::Testing::bytesRead(), readBefore);

    // Another instance turns the labels on: the window follows.
    {
        PluginProcessor other;
        other.setValueInAllPresets (1, labelModeKey, extraTag);
    }

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return panel.mixLook.valueBoxShown; }));
    EXPECT_GT (PresetFiles::Testing::bytesRead(), readBefore);
}

TEST_F (PresetFileReads, AHugeDefaultPresetIsNeverRead)
{
    // A state of our own, followed by 50 MB that no reader needs.
    const auto defaultPreset = preset ("Default");
    ASSERT_TRUE (TestSupport::extendTo (defaultPreset, 50 * 1024 * 1024));
    const auto stamp = Platform::stampOf (defaultPreset);

    const auto readBefore = PresetFiles::Testing::bytesRead();
    {
        PluginProcessor started;
    }

    auto& panel = openEditor().panel;
    letTheLabelTimerTickTwice (panel);
    letTheLabelTimerTickTwice (panel);

    EXPECT_LT (PresetFiles::Testing::bytesRead() - readBefore, (juce::int64) PresetFiles::maximumPresetFileBytes);
    EXPECT_EQ (Platform::stampOf (defaultPreset), stamp);
}
