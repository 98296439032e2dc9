// The window opened and closed again and again while the audio thread runs,
// as a user does in a session: each time for long enough that the window's
// timers fire, with the menu or the about box open in some rounds, and with
// switches clicked, knobs turned and Ctrl+Alt held over a section in others.
// Nothing may crash, and a ThreadSanitizer build of this test must report no
// data race.
#include "tests/unit/EditorFixture.h"
#include "tests/unit/HostAudioThread.h"

namespace
{
    using EditorStress = EditorFixture;

    // Clicks the panel's switches and turns its knobs as a user would.
    void playWithPanel (PluginGUI& panel, int round)
    {
        juce::Random random (round);

        for (auto* button : std::initializer_list<juce::Button*> { &panel.lb.switchButton, &panel.hmb.stepButton,
                                                                   &panel.hammerSwitch, &panel.oversamplingButton,
                                                                   &panel.lowShelfSwitch, &panel.abSwitchButton,
                                                                   &panel.copyStateButton, &panel.meterModeInButton,
                                                                   &panel.hb.typeButtons[2] })
            button->triggerClick();

        for (auto* knob : std::initializer_list<juce::Slider*> { &panel.lb.freqKnob, &panel.hmb.stepFreqSlider,
                                                                 &panel.mixKnob, &panel.lb.gainKnob, &panel.lowPassKnob })
            knob->setValue (knob->proportionOfLengthToValue (random.nextDouble()), juce::sendNotificationSync);
    }

    // Holds Ctrl and Alt with the pointer over a control, as far as the panel can tell.
    void holdCtrlAltOver (PluginGUI& panel, juce::Component& control)
    {
        const auto where = control.getScreenBounds().getCentre().toFloat();
        panel.input.modifierKeys = [] { return juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier); };
        panel.input.pointerPosition = [where] { return where; };
    }
}

TEST_F (EditorStress, OpensAndClosesThirtyTimesWhileAudioRuns)
{
    prepare (48000.0, 256);

    TestSupport::HostAudioThread audio (*processor);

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

        auto& heldOver = round % 2 == 0 ? (juce::Component&) e.panel.mixKnob : e.panel.lmb.gainKnob;

        switch (round % 3)
        {
            case 1: playWithPanel (e.panel, round); break;
            case 2:
                holdCtrlAltOver (e.panel, heldOver);
                e.panel.timerCallback (PluginGUI::stateTimer);   // a tick, however slowly the round runs
                break;
            default: break;
        }

        // Every round stays open until the panel's timers have read the keys a
        // few times; every fifth one until the preset bar has started the
        // processor's change watch, a second after it opened.
        auto keyReads = std::make_shared<std::atomic<int>> (0);
        e.panel.input.modifierKeys = [keys = e.panel.input.modifierKeys, keyReads] { ++*keyReads; return keys(); };

        if (round % 5 == 0)
            TestSupport::pumpUntil ([this] { return processor->isTimerRunning (0); });
        else
            TestSupport::pumpUntil ([keyReads] { return keyReads->load() >= 3; });

        if (round % 3 == 2 && ! e.aboutBox.isVisible())
        {
            EXPECT_FALSE (processor->isStageEnabled (heldOver.getName())) << "round " << round;
        }

        closeEditor();
        TestSupport::handlePendingMessages();

        // Closing the window ends a Ctrl+Alt gesture: no stage stays out.
        for (auto& stage : processor->stageEnabled)
            EXPECT_EQ (stage.load(), 1) << "round " << round;
    }

    audio.stop();

    EXPECT_FALSE (audio.sawNonFinite());
    EXPECT_GT (audio.blocksRun(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
