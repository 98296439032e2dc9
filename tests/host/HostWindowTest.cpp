// The plug-in's window in the framework's VST3 host: opened, resized and
// closed while audio runs, and two windows open at once.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"


#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    using HostSupport::findParameter;
    using HostSupport::loadPlugin;

    // What the display shows in an area of the screen; black where the server
    // cannot say.
    juce::Image grabScreen (juce::Rectangle<int> area)
    {
        juce::Image picture;
        TestSupport::withServer ([&] (Display* display) { picture = TestSupport::screenPicture (display, area); });
        return picture.isValid() ? picture : juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    }

    bool samePicture (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Whether anything but the host window's black shows in the picture.
    bool drawnOver (const juce::Image& picture)
    {
        return ! samePicture (picture, juce::Image (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true));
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
