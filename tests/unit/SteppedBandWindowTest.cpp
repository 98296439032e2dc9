// A band's Step switch in a real window, with real pointer and key events:
// opening the window leaves a frequency between two steps where it is (also
// when a host makes the editor on a thread of its own and never shows it),
// switching Step on in the open window takes it to the nearest step, and a
// frequency knob's shown value box takes a typed value with Step on or off.
#include "EditorFixture.h"

#include <X11/keysym.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace
{
    // One band: its switches, a frequency between two of its steps, that
    // frequency's nearest step (the lower one of two equally near) and its index.
    struct BandCase
    {
        const char* name;
        const juce::String& stepId;
        const juce::String& freqId;
        float between, nearest;
        int nearestIndex;
    };

    const BandCase bandCases[] = {
        { "LB",  kv_q735_lbstp_btn,  kv_q735_eq1freq_sldr, 33.0f,   30.0f,   1 },
        { "LMB", kv_q735_lmbstp_btn, kv_q735_eq2freq_sldr, 100.0f,  90.0f,   2 },
        { "HMB", kv_q735_mhbstp_btn, kv_q735_eq3freq_sldr, 1200.0f, 1000.0f, 1 },
        { "HB",  kv_q735_hbstp_btn,  kv_q735_eq4freq_sldr, 4400.0f, 4000.0f, 1 },
    };

    class SteppedBandWindow : public EditorFixture
    {
    protected:
        std::map<juce::String, float> parameterValues()
        {
            std::map<juce::String, float> values;

            for (auto& id : processor->parameterIds)
                values[id] = parameter (id);

            return values;
        }

        PluginGUI::Band& bandOf (PluginGUI& panel, const BandCase& c)
        {
            for (auto* band : panel.bandsFromLow())
                if (band->freqKnob.getName() == c.freqId)
                    return *band;

            ADD_FAILURE() << c.name;
            return panel.lb;
        }

        // Pumps messages until a timer of the panel's state period has ticked
        // three times and every message posted before has been delivered: what
        // the panel's timers and its posted changes do has then been done.
        static void letThePanelRun()
        {
            struct Ticks : juce::Timer
            {
                int count = 0;
                void timerCallback() override   { ++count; }
            } ticks;

            ticks.startTimer (100);
            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ticks.count >= 3; }));
            ticks.stopTimer();

            ASSERT_TRUE (TestSupport::handlePendingMessages());
        }

        // Counts what the processor tells its host of its parameters: a value
        // the editor sets, or the start of a gesture.
        struct HostNotices : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { ++count; }
            void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++count; }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

            std::atomic<int> count { 0 };
        };

        static void typeText (const char* text)
        {
            for (auto* c = text; *c != 0; ++c)
                TestSupport::typeKey (*c == '.' ? (KeySym) XK_period : (KeySym) (XK_0 + (*c - '0')));
        }
    };
}

TEST_F (SteppedBandWindow, OpeningTheWindowChangesNoParameter)
{
    // Step on and every frequency between two steps, set while the window was
    // closed: by the host, or in a state that the host restored.
    for (const auto restored : { false, true })
    {
        SCOPED_TRACE (restored ? "restored state" : "host");

        for (const auto& c : bandCases)
        {
            set (c.stepId, 1.0f);
            set (c.freqId, c.between);
        }

        if (restored)
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);

            for (const auto& c : bandCases)
                set (c.freqId, c.nearest);

            processor->setStateInformation (state.getData(), (int) state.getSize());
        }

        const auto before = parameterValues();
        ASSERT_FLOAT_EQ (before.at (kv_q735_eq1freq_sldr), 33.0f);

        auto& panel = openEditor().panel;
        letThePanelRun();

        for (const auto& [id, value] : parameterValues())
            EXPECT_EQ (value, before.at (id)) << id;

        // The stepped sliders show over the knobs and stand at the nearest steps.
        for (const auto& c : bandCases)
        {
            auto& band = bandOf (panel, c);
            EXPECT_TRUE (band.stepFreqSlider.isShowing()) << c.name;
            EXPECT_EQ (band.stepFreqSlider.getValue(), (double) c.nearestIndex) << c.name;
        }

        closeEditor();
    }
}

TEST_F (SteppedBandWindow, AnEditorMadeOnAHostThreadAndNeverShownChangesNoParameter)
{
    // Step on and a frequency between two steps in every band, two set before
    // the editor is made and two after.
    for (size_t i = 0; i < std::size (bandCases); i += 2)
    {
        set (bandCases[i].stepId, 1.0f);
        set (bandCases[i].freqId, bandCases[i].between);
    }

    // Made as the VST3 wrapper makes a host's first view: on the host's
    // thread, with the message manager locked, so that the controls take
    // their parameters only once the messages run.
    std::atomic<juce::AudioProcessorEditor*> made { nullptr };
    std::thread host ([&] { const juce::MessageManagerLock lock; made = processor->createEditorIfNeeded(); });
    const auto ready = TestSupport::pumpUntil ([&] { return made.load() != nullptr; });
    host.join();
    ASSERT_TRUE (ready);

    const juce::ScopeGuard closing { [&] { processor->editorBeingDeleted (made); delete made.load(); } };
    auto* madeEditor = dynamic_cast<PluginEditor*> (made.load());
    ASSERT_NE (madeEditor, nullptr);

    for (size_t i = 1; i < std::size (bandCases); i += 2)
    {
        set (bandCases[i].stepId, 1.0f);
        set (bandCases[i].freqId, bandCases[i].between);
    }

    const auto before = parameterValues();
    HostNotices notices;
    processor->addListener (&notices);
    letThePanelRun();
    processor->removeListener (&notices);

    for (const auto& [id, value] : parameterValues())
        EXPECT_EQ (value, before.at (id)) << id;

    EXPECT_EQ (notices.count.load(), 0) << "the editor told the host of a change";

    // The stepped sliders lie over the knobs and stand at the nearest steps.
    for (const auto& c : bandCases)
    {
        auto& band = bandOf (madeEditor->panel, c);
        EXPECT_TRUE (band.stepFreqSlider.isVisible()) << c.name;
        EXPECT_EQ (band.stepFreqSlider.getValue(), (double) c.nearestIndex) << c.name;
    }
}

TEST_F (SteppedBandWindow, SwitchingStepOnInTheOpenWindowTakesTheNearestStep)
{
    for (const auto& c : bandCases)
    {
        set (c.stepId, 0.0f);
        set (c.freqId, c.between);
    }

    auto& panel = openEditor().panel;
    letThePanelRun();

    for (const auto& c : bandCases)
    {
        SCOPED_TRACE (c.name);
        auto& band = bandOf (panel, c);
        ASSERT_FLOAT_EQ (parameter (c.freqId), c.between);
        ASSERT_FALSE (band.stepFreqSlider.isVisible());

        TestSupport::clickAt (band.stepButton.getScreenBounds().getCentre());
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return parameter (c.stepId) == 1.0f; }));

        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return parameter (c.freqId) == c.nearest; }))
            << parameter (c.freqId);
        EXPECT_TRUE (band.stepFreqSlider.isShowing());
    }
}

TEST_F (SteppedBandWindow, AClickOnAFrequencyKnobsShownValueBoxOpensItForTyping)
{
    processor->setValueInAllPresets (true, labelModeKey, extraTag);

    struct Case
    {
        const BandCase& band;
        bool step;
        const char* typed;
        float expected;
        int expectedIndex;   // of the stepped slider, which follows silently
    };

    const Case cases[] = {
        { bandCases[0], true,  "45",   45.0f,   2 },
        { bandCases[0], false, "45",   45.0f,   2 },
        { bandCases[2], true,  "1250", 1250.0f, 1 },
        { bandCases[3], true,  "4400", 4400.0f, 1 },
        { bandCases[3], false, "6500", 6500.0f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.band.name) + (c.step ? ", Step on" : ", Step off") + ", typed " + c.typed);
        set (c.band.stepId, c.step ? 1.0f : 0.0f);
        set (c.band.freqId, c.band.nearest);

        auto& panel = openEditor().panel;
        auto& band = bandOf (panel, c.band);
        auto& look = band.freqLook;
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return look.valueBoxShown && look.valueBox != nullptr
                                                        && band.stepFreqSlider.isVisible() == c.step; }));

        // The pointer over the knob fades its box in; the box then opens at a click.
        TestSupport::pointerTo (band.freqKnob.getScreenBounds().getCentre());
        const auto box = look.valueBox->getScreenBounds().getCentre();
        TestSupport::pointerTo (box);
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->getAlpha() >= 0.99f
                                                        && look.valueBox->isEditableOnSingleClick(); }));

        TestSupport::clickAt (box);
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return look.valueBox != nullptr && look.valueBox->isBeingEdited(); }))
            << "the click did not open the box";

        typeText (c.typed);
        TestSupport::saveScreenshot (*editor, juce::String ("stepped-value-box-typed-") + c.band.name + (c.step ? "-step-on" : "-step-off"));
        TestSupport::typeKey (XK_Return);

        // Applied as typed, as a host's value is: not moved to a step afterwards.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return parameter (c.band.freqId) == c.expected; })) << parameter (c.band.freqId);
        letThePanelRun();
        EXPECT_EQ (parameter (c.band.freqId), c.expected);
        EXPECT_EQ (band.stepFreqSlider.getValue(), (double) c.expectedIndex);

        TestSupport::pointerTo ({ 1900, 1500 });
        closeEditor();
    }
}
