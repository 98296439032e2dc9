// The plug-in's window in the framework's VST3 host: opened, resized and
// closed while audio runs, and two windows open at once, each taking the
// pointer where it lies.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"


#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace
{
    using HostSupport::findParameter;
    using HostSupport::loadPlugin;
    using TestSupport::samePicture;

    using TestSupport::drawnOver;

    // What the display shows in an area of the screen; black where the server
    // cannot say.
    juce::Image grabScreen (juce::Rectangle<int> area)
    {
        const auto picture = TestSupport::grabScreen (area);
        return picture.isValid() ? picture : juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    }

    // A spot of the panel with nothing on it, at the panel's first size.
    const juce::Point<int> emptySpot { 230, 150 };

    // Where one instance's window is turned with the wheel and hovered, at the
    // panel's first size: the centre of a knob that the wheel turns, and the
    // band frequency knob whose value box fades in under it (the inside of
    // that box). The wheel and the hover go where the two windows overlap in
    // the overlapping pass, and the other window's value box of the same knob
    // lies where it shows, off the window on top.
    struct Spot
    {
        const char* wheelKnob;
        juce::Point<int> wheelAt;
        juce::Rectangle<int> hoverKnob, valueBox;
    };

    const Spot spots[] = {
        { "Main Out", { 42, 302 }, { 75, 430, 88, 109 }, { 101, 525, 36, 11 } },
        { "Mix", { 221, 51 }, { 87, 93, 64, 80 }, { 101, 159, 36, 11 } },
    };

    // Whether the value box shows, in a picture of the inside of its area:
    // most of it differs from the picture without it.
    bool showsValueBox (const juce::Image& box, const juce::Image& withoutBox)
    {
        auto differing = 0;

        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
                differing += box.getPixelAt (x, y) != withoutBox.getPixelAt (x, y) ? 1 : 0;

        return differing * 2 > box.getWidth() * box.getHeight();
    }

    // The top-level window that the X server shows at a point of the screen.
    ::Window topLevelWindowAt (juce::Point<int> position)
    {
        ::Window found = 0;

        TestSupport::withServer ([&] (Display* display)
        {
            int x = 0, y = 0;
            XTranslateCoordinates (display, DefaultRootWindow (display), DefaultRootWindow (display),
                                   position.x, position.y, &x, &y, &found);
        });

        return found;
    }

    // Raises the host's window above the others, as a window manager does when
    // the user clicks its frame, and waits until the server shows it on top at the point.
    bool raise (juce::Component& window, juce::Point<int> shownAt)
    {
        TestSupport::withServer ([&window] (Display* display) { XRaiseWindow (display, TestSupport::nativeWindowOf (*window.getPeer())); });
        return TestSupport::pumpUntil ([&] { return topLevelWindowAt (shownAt) == TestSupport::nativeWindowOf (*window.getPeer()); });
    }

    // One notch of the wheel towards the user, through the X server, at the pointer.
    void turnWheelDown()
    {
        TestSupport::withServer ([] (Display* display)
        {
            XTestFakeButtonEvent (display, 5, True, CurrentTime);
            XTestFakeButtonEvent (display, 5, False, CurrentTime);
        });
    }

    void processLoudBlocks (juce::AudioPluginInstance& instance, int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < count; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.7f * std::sin (0.07f * (float) (block * 512 + i)));

            instance.processBlock (buffer, midi);
        }
    }
}

TEST (HostWindows, OpensResizesAndClosesItsWindowWhileAudioRuns)
{
    const TestSupport::DisplayLock displayLock;
    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    auto& instance = *plugin.instance;
    instance.enableAllBuses();
    instance.prepareToPlay (44100.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        while (running.load())
        {
            buffer.clear();
            {
                const juce::ScopedLock sl (instance.getCallbackLock());
                instance.processBlock (buffer, midi);
            }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto designRatio = 240.0 / 689.0;
    const auto keepsItsShape = [designRatio] (const juce::Component& editor)
    {
        return std::abs ((double) editor.getWidth() / editor.getHeight() - designRatio) <= 0.005;
    };

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        {
            TestSupport::HostWindow window (*editor);
            TestSupport::pumpUntil ([&editor] { return editor->getWidth() == 240 && editor->getHeight() == 689; });

            EXPECT_EQ (editor->getWidth(), 240);
            EXPECT_EQ (editor->getHeight(), 689);

            // The host asks for a size of another shape; the plug-in holds its own.
            editor->setSize (300, 900);
            TestSupport::pumpUntil ([&] { return keepsItsShape (*editor); });
            EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), designRatio, 0.005)
                << editor->getWidth() << " x " << editor->getHeight();
            EXPECT_EQ (editor->getWidth(), 300);

            editor.reset();
            TestSupport::pumpMessages (100);
        }

        TestSupport::pumpMessages (100);
    }

    running = false;
    audio.join();
    instance.releaseResources();
    EXPECT_GT (blocks.load(), 0);
}

// The framework's host gives every plug-in view the same run loop, as Ardour
// does. Closing one window must leave the other one getting its events and timers.
TEST (HostWindows, ClosingOneWindowLeavesTheOtherWorking)
{
    const TestSupport::DisplayLock displayLock;

    auto closing = loadPlugin();
    auto staying = loadPlugin();
    ASSERT_NE (closing.instance, nullptr) << closing.error;
    ASSERT_NE (staying.instance, nullptr) << staying.error;

    staying.instance->enableAllBuses();
    staying.instance->prepareToPlay (44100.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> closingEditor (closing.instance->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> stayingEditor (staying.instance->createEditorIfNeeded());
    ASSERT_NE (closingEditor, nullptr);
    ASSERT_NE (stayingEditor, nullptr);

    auto closingWindow = std::make_unique<TestSupport::HostWindow> (*closingEditor);
    TestSupport::HostWindow stayingWindow (*stayingEditor);
    stayingWindow.setTopLeftPosition (400, 20);
    TestSupport::pumpUntil ([&] { return stayingEditor->getWidth() == 240 && stayingEditor->getHeight() == 689
                                          && TestSupport::isShownOnServer (stayingWindow); });
    ASSERT_EQ (stayingEditor->getWidth(), 240);
    ASSERT_EQ (stayingEditor->getHeight(), 689);

    closingEditor.reset();
    closingWindow.reset();
    TestSupport::pumpMessages (300);

    // The meter at (25, 342, 35, 52) shows silence once the window has been
    // drawn; audio goes through, and its next repaints show the level.
    const auto origin = stayingEditor->getScreenPosition();
    const auto meterArea = juce::Rectangle<int> (25, 342, 35, 52) + origin;
    TestSupport::pumpUntil ([&] { return drawnOver (grabScreen (meterArea)); });
    const auto silent = grabScreen (meterArea);

    processLoudBlocks (*staying.instance, 20);
    const auto meterMoved = TestSupport::pumpUntil ([&] { return ! samePicture (grabScreen (meterArea), silent); });

    TestSupport::saveScreenshot (grabScreen (stayingEditor->getScreenBounds()), "host-second-window");
    EXPECT_TRUE (meterMoved) << "the meter of the window left open no longer repaints";

    // A real click on its polarity switch, at (28, 667, 22, 19), changes the
    // parameter, within the generous limit that any wait here has.
    auto* polarity = findParameter (*staying.instance, "Polarity");
    ASSERT_NE (polarity, nullptr);
    const auto before = polarity->getValue();

    TestSupport::clickAt (origin + juce::Point<int> (39, 676));
    const auto switched = TestSupport::pumpUntil ([&] { return polarity->getValue() != before; });
    EXPECT_TRUE (switched) << "a click on the window left open did nothing";

    stayingEditor.reset();
    TestSupport::pumpMessages (100);
    staying.instance->releaseResources();
}

// Two instances' windows open at once, side by side, then overlapping. The
// wheel and the hover act on the instance whose window lies under the pointer,
// also when the other window was clicked last, and when the host has raised
// the window under the pointer above the one clicked last.
TEST (HostWindows, TheWheelAndTheHoverActOnTheWindowUnderThePointer)
{
    const TestSupport::DisplayLock displayLock;

    std::array<HostSupport::LoadedPlugin, 2> plugins { loadPlugin(), loadPlugin() };
    std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> editors;
    std::array<std::unique_ptr<TestSupport::HostWindow>, 2> windows;

    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_NE (plugins[i].instance, nullptr) << plugins[i].error;

        for (auto& spot : spots)
        {
            auto* knob = findParameter (*plugins[i].instance, spot.wheelKnob);
            ASSERT_NE (knob, nullptr) << spot.wheelKnob;
            knob->setValueNotifyingHost (0.5f);
        }

        editors[i].reset (plugins[i].instance->createEditorIfNeeded());
        ASSERT_NE (editors[i], nullptr);
        windows[i] = std::make_unique<TestSupport::HostWindow> (*editors[i]);
    }

    // The second window: beside the first one, then over its lower part.
    for (const auto overlapping : { false, true })
    {
        SCOPED_TRACE (overlapping ? "overlapping" : "side by side");
        windows[1]->setTopLeftPosition (overlapping ? juce::Point<int> (20, 220) : juce::Point<int> (400, 20));

        // Its lower part lies off the first window in both places.
        ASSERT_TRUE (TestSupport::pumpUntil ([&]
        {
            for (auto& editor : editors)
                if (editor->getWidth() != 240 || editor->getHeight() != 689 || ! TestSupport::isShownOnServer (*editor->getTopLevelComponent()))
                    return false;

            return drawnOver (grabScreen (juce::Rectangle<int> (7, 580, 54, 80) + editors[1]->getScreenPosition()));
        }));

        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE ("instance " + std::to_string (i));
            const auto other = 1 - i;
            const auto& spot = spots[i];
            const auto origin = editors[i]->getScreenPosition();
            const auto otherOrigin = editors[other]->getScreenPosition();

            if (overlapping)
                for (auto point : { spot.wheelAt, spot.hoverKnob.getCentre() })
                    ASSERT_TRUE (windows[other]->getScreenBounds().contains (origin + point)) << "not where the windows overlap";

            // A click into the other window, which the host shows on top for it;
            // then the host raises this instance's window again.
            ASSERT_TRUE (raise (*windows[other], otherOrigin + emptySpot));
            TestSupport::clickAt (otherOrigin + emptySpot);
            ASSERT_TRUE (raise (*windows[i], origin + spot.wheelAt));

            auto* knob = findParameter (*plugins[i].instance, spot.wheelKnob);
            auto* otherKnob = findParameter (*plugins[other].instance, spot.wheelKnob);
            const auto before = knob->getValue(), otherBefore = otherKnob->getValue();
            TestSupport::pointerTo (origin + spot.wheelAt);
            turnWheelDown();

            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return knob->getValue() != before; }))
                << "the wheel over this window's " << spot.wheelKnob << " knob did not turn it";
            EXPECT_EQ (otherKnob->getValue(), otherBefore) << "the wheel turned the other instance's " << spot.wheelKnob << " knob";

            // With labels shown (Shift held), the hover fades in the value box
            // under the knob of this window, and only there; the other window's
            // box of the same knob lies in sight. The panel looks at the keys a
            // few times a second; until it shows the labels, the pointer moves
            // on over the knob, as a user's hand does.
            const auto box = spot.valueBox + origin, otherBox = spot.valueBox + otherOrigin;
            ASSERT_FALSE (windows[i]->getScreenBounds().intersects (otherBox)) << "the other window's value box lies under this window";

            const auto boxBefore = grabScreen (box), otherBoxBefore = grabScreen (otherBox);
            {
                const TestSupport::HeldKey shift (XK_Shift_L);
                auto nudge = 0;

                const auto shown = TestSupport::stepUntil ([&] { return showsValueBox (grabScreen (box), boxBefore); }, [&]
                {
                    nudge = 1 - nudge;
                    TestSupport::pointerTo (origin + spot.hoverKnob.getCentre() + juce::Point<int> (nudge, 0));
                    TestSupport::pumpMessages (30);
                }, 10000);

                // Faded in fully: the same in two readings in a row.
                auto last = grabScreen (box);
                TestSupport::pumpUntil ([&]
                {
                    const auto previous = std::exchange (last, grabScreen (box));
                    return samePicture (previous, last);
                });

                EXPECT_TRUE (shown) << "hovering this window's knob showed no value box";
                EXPECT_FALSE (showsValueBox (grabScreen (otherBox), otherBoxBefore)) << "the other window's knob shows its value box";

                TestSupport::saveScreenshot (grabScreen (windows[0]->getScreenBounds().getUnion (windows[1]->getScreenBounds())),
                                             juce::String ("host-two-windows-hover-") + (overlapping ? "overlapping-" : "") + juce::String ((int) i));

                TestSupport::pointerTo ({ 1900, 1500 });
            }

            // The box fades out again once the pointer and Shift have gone.
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! showsValueBox (grabScreen (box), boxBefore); }));
        }
    }

    for (auto& editor : editors)
        editor.reset();

    TestSupport::pumpMessages (100);
}
