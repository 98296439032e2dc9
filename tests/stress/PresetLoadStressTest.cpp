// Presets loaded through the window's preset bar while the audio thread runs:
// the window opened and closed again and again, some rounds kept open for more
// than a second (the processor's change watch then runs), some closed while
// the list's own change notices are still on their way. Nothing may crash, the
// output stays finite and every load ends with the bypass released; a
// ThreadSanitizer build of this test must report no data race.
#include "tests/unit/EditorFixture.h"
#include "tests/unit/HostAudioThread.h"

namespace
{
    using PresetLoadStress = EditorFixture;
}

TEST_F (PresetLoadStress, LoadsPresetsThroughTheBarWhileAudioRuns)
{
    prepare (48000.0, 256);

    const juce::File folder (processor->presetFolder);

    for (const auto* name : { "b", "c" })
        ASSERT_TRUE (folder.getChildFile ("Default" + presetExtension).copyFileTo (folder.getChildFile (name + presetExtension)));

    TestSupport::HostAudioThread audio (*processor);

    for (int round = 0; round < 12; ++round)
    {
        auto& bar = openEditor().panel.presetBar;

        for (int step = 0; step <= round % 3; ++step)
        {
            auto& button = bar.presetBox.getSelectedId() < bar.presetBox.getNumItems() ? bar.nextButton : bar.previousButton;

            if (round % 4 == 3)
            {
                button.triggerClick();
                TestSupport::pumpMessages (0);
            }
            else
            {
                TestSupport::click (button);
            }
        }

        if (round % 4 != 3)
        {
            EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f) << "round " << round;
        }

        if (round % 4 == 0)
            TestSupport::pumpUntil ([this] { return processor->isTimerRunning (0); });
        else
            TestSupport::pumpMessages (20);

        closeEditor();
        TestSupport::handlePendingMessages();
    }

    audio.stop();

    EXPECT_FALSE (audio.sawNonFinite());
    EXPECT_GT (audio.blocksRun(), 0);
    EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f);
    EXPECT_FALSE (processor->isTimerRunning (0));
}
