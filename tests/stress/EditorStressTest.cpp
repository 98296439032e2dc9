// The window opened and closed again and again while the audio thread runs,
// as a user does in a session: each time for long enough that the window's
// timers fire, with the menu or the about box open in some rounds. Nothing may
// crash, and a ThreadSanitizer build of this test must report no data race.
#include "tests/unit/EditorFixture.h"

#include <atomic>
#include <thread>

namespace
{
    using EditorStress = EditorFixture;
}

TEST_F (EditorStress, OpensAndClosesThirtyTimesWhileAudioRuns)
{
    prepare (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto buffer = TestSupport::noise<float> (2, 256);
        const auto input = buffer;
        juce::MidiBuffer midi;

        while (running.load())
        {
            buffer.makeCopyOf (input, true);
            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }

            if (! allFinite (buffer))
                nonFinite = true;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        auto& e = openEditor();

        switch (round % 5)
        {
            case 1: e.setSize (480, 1378); break;
            case 2: e.handleSettingsMenuResult (PluginEditor::aboutItem); break;
            case 3:
                juce::Desktop::setMousePosition (e.settingsButton.getScreenBounds().getCentre());
                e.settingsButton.triggerClick();
                break;
            case 4: e.panel.presetBar.refreshRequested = 1; break;
            default: break;
        }

        // Every fifth round stays open for more than a second.
        TestSupport::pumpMessages (round % 5 == 0 ? 1100 : 150);
        closeEditor();
        TestSupport::pumpMessages (20);
    }

    running = false;
    audio.join();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
