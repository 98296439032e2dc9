// A band's stepped-frequency slider in a real window: whatever moves the band's
// frequency (the A/B switch, the host, a restored state, a preset), one step of
// drag on the slider takes the next step from the frequency it has now.
#include "EditorFixture.h"

#include <thread>

namespace
{
    // Adds to the editor fixture a way to build a changed state blob without applying it, and a
    // one-step drag made with real pointer events.
    class SteppedFrequency : public EditorFixture
    {
    protected:
        // A state blob of the live state with one frequency changed, and the live state kept.
        juce::MemoryBlock stateWith (const juce::String& id, float frequency)
        {
            juce::MemoryBlock live, changed;
            processor->getStateInformation (live);
            set (id, frequency);
            processor->getStateInformation (changed);
            // The live state goes back so the parameter keeps its before value while the window
            // opens; the returned blob, holding the after frequency, is applied later only by the
            // source under test.
            processor->setStateInformation (live.getData(), (int) live.getSize());
            return changed;
        }

        // One step of a left-button drag to the right, through the X server,
        // from the middle of the slider.
        void dragOneStepUp (juce::Slider& slider)
        {
            // The drag sensitivity is the number of pixels that cross the slider's whole range,
            // and the stepped slider's values are step indices, so dividing by the range gives the
            // pixels of one step; a sensitivity of 200 over a range of 0 to 8, for instance, gives
            // 25 pixels.
            const auto pixelsPerStep = (double) slider.getMouseDragSensitivity() / (slider.getMaximum() - slider.getMinimum());
            const auto start = slider.getScreenBounds().getCentre();

            TestSupport::pointerTo (start);
            TestSupport::pressButton (true);
            TestSupport::pointerTo (start + juce::Point<int> (juce::roundToInt (pixelsPerStep), 0));
            TestSupport::pressButton (false);
            // The pointer is parked far off the slider after the release so that no hover over the
            // panel's controls lasts into the next steps.
            TestSupport::pointerTo ({ 1900, 1500 });
        }
    };

    // Each way the band's frequency can move once the window is open; the two thread sources make
    // their call from a std::thread that is joined at once, off the message thread.
    enum class Source { abSwitch, hostOnMessageThread, hostOnItsOwnThread, restoredState, restoredOnHostThread, presetLoad };
}

TEST_F (SteppedFrequency, OneStepOfDragStartsFromTheFrequencyWhereverItCameFrom)
{
    struct Case
    {
        const char* what;
        Source source;
        const juce::String& stepId;
        const juce::String& freqId;
        float before, after, oneStepUp;
    };

    // Each case gives the frequency set before the window opens, the one the source brings and the
    // one a single step up from it; in the "host, between two steps" case 4200 lies between steps,
    // and the drag must reach the step above it, 8000.
    const Case cases[] = {
        { "A/B switch", Source::abSwitch, kv_q735_hbstp_btn, kv_q735_eq4freq_sldr, 2500.0f, 12000.0f, 15000.0f },
        { "host, message thread", Source::hostOnMessageThread, kv_q735_hbstp_btn, kv_q735_eq4freq_sldr, 4000.0f, 12000.0f, 15000.0f },
        { "host, own thread", Source::hostOnItsOwnThread, kv_q735_lbstp_btn, kv_q735_eq1freq_sldr, 60.0f, 200.0f, 300.0f },
        { "host, between two steps", Source::hostOnMessageThread, kv_q735_mhbstp_btn, kv_q735_eq3freq_sldr, 800.0f, 4200.0f, 8000.0f },
        { "restored state", Source::restoredState, kv_q735_lmbstp_btn, kv_q735_eq2freq_sldr, 70.0f, 500.0f, 700.0f },
        { "restored on a host thread", Source::restoredOnHostThread, kv_q735_hbstp_btn, kv_q735_eq4freq_sldr, 18000.0f, 5000.0f, 6000.0f },
        { "preset load", Source::presetLoad, kv_q735_hbstp_btn, kv_q735_eq4freq_sldr, 2500.0f, 9000.0f, 12000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.stepId, 1.0f);
        set (c.freqId, c.before);

        const auto changed = stateWith (c.freqId, c.after);
        // Slot B holds the after state and the first slot stays active, so a click of the A/B
        // switch loads the after frequency; the other sources use the same blob or set the value
        // themselves.
        processor->stateSlotB = changed;
        processor->activeStateSlot = 0;

        if (c.source == Source::presetLoad)
        {
            // The preset file holds the same after state and is in the preset folder before the
            // editor opens.
            const auto file = juce::File (processor->presetFolder).getChildFile (juce::String ("stepped") + presetExtension);
            ASSERT_TRUE (file.replaceWithData (changed.getData(), changed.getSize()));
        }

        auto& panel = openEditor().panel;
        PluginGUI::Band* band = nullptr;

        for (auto* b : panel.bandsFromLow())
            if (b->freqKnob.getName() == c.freqId)
                band = b;

        ASSERT_NE (band, nullptr);
        // The result is unchecked here; the assertion on the next line reports a slider that never
        // showed.
        TestSupport::pumpUntil ([&] { return band->stepFreqSlider.isShowing(); });
        ASSERT_TRUE (band->stepFreqSlider.isShowing());
        // Opening the window must not have moved the frequency off its before value.
        ASSERT_FLOAT_EQ (parameter (c.freqId), c.before);

        switch (c.source)
        {
            case Source::abSwitch:
                panel.abSwitchButton.triggerClick();
                break;

            case Source::hostOnMessageThread:
                set (c.freqId, c.after);
                break;

            case Source::hostOnItsOwnThread:
                // Joined at once: the change comes from another thread, and the window has to pick
                // it up through its own messages during the pump below.
                std::thread ([&] { set (c.freqId, c.after); }).join();
                break;

            case Source::restoredState:
                processor->setStateInformation (changed.getData(), (int) changed.getSize());
                break;

            case Source::restoredOnHostThread:
                std::thread ([&] { processor->setStateInformation (changed.getData(), (int) changed.getSize()); }).join();
                break;

            case Source::presetLoad:
            {
                auto& bar = panel.presetBar;
                bar.comboLook.listShown = 1;
                // Combo box IDs start at 1, so the index of the preset's path is raised by one; a
                // path not in the list gives -1 and so ID 0, which selects nothing and leaves the
                // checks below to fail.
                bar.presetBox.setSelectedId (bar.presetPaths.indexOf (juce::File (processor->presetFolder)
                                                                        .getChildFile (juce::String ("stepped") + presetExtension)
                                                                        .getFullPathName()) + 1);
                break;
            }
        }

        // The knob shows the new frequency (and the slider follows it) before the drag.
        TestSupport::pumpUntil ([&]
        {
            // The knob's value is allowed a relative error of 1e-4, 1.2 Hz at 12000 Hz, while the
            // parameter must equal the after value exactly.
            return parameter (c.freqId) == c.after && std::abs (band->freqKnob.getValue() - c.after) < 1.0e-4 * c.after;
        });
        // Delivers what the knob's change posted, so the stepped slider has followed before the
        // drag starts from it.
        TestSupport::handlePendingMessages();
        ASSERT_FLOAT_EQ (parameter (c.freqId), c.after);

        dragOneStepUp (band->stepFreqSlider);
        // The pump's result is unchecked; the expectation below reports the frequency reached.
        TestSupport::pumpUntil ([&] { return parameter (c.freqId) == c.oneStepUp; });
        EXPECT_FLOAT_EQ (parameter (c.freqId), c.oneStepUp);

        closeEditor();
        // Run for every case, whether or not it wrote the file; a file that does not exist is left
        // as it is.
        juce::File (processor->presetFolder).getChildFile (juce::String ("stepped") + presetExtension).deleteFile();
    }
}
