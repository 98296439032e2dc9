// Many threads at once, as in a session: the audio thread runs blocks while
// another thread automates every parameter at random, the message thread runs
// the timers, saves the state, reads the meters and prepares again, and a host
// thread saves and restores the state. The output must stay finite, and a
// ThreadSanitizer build of this test must report no data race.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/unit/TestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

TEST (Concurrency, AutomationWhileProcessingStaysFiniteAndRaceFree)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.startPresetModifiedTimer();

    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

            {
                // A host's wrapper holds the callback lock around each block.
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite.store (true);

            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (2);
        const auto& parameters = processor.getParameters();

        while (running.load())
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::thread hostState ([&]
    {
        while (running.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    });

    // The message thread: timers, the editor's reads and a preset load's
    // preparation, for three seconds and until the audio thread has run enough
    // blocks (however slowly a busy machine runs them, within a minute).
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };
    int round = 0;

    while (elapsed() < 3000 || (blocks.load() <= 20 && elapsed() < 60000))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        (void) processor.getRmsMeterLevel (0);
        (void) processor.getPeakMeterLevel (1);
        processor.setTreeValue (round, widthKey, extraTag);
        processor.setStageEnabled (kv_q735_eq2gain_sldr, round % 2);

        if (++round % 50 == 0)
            processor.prepareToPlay (round % 100 == 0 ? 96000.0 : 48000.0, 256);
    }

    running.store (false);
    audio.join();
    automation.join();
    hostState.join();
    processor.stopPresetModifiedTimer();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 20);
}

TEST (Concurrency, PreparingFromTheAudioThreadWhileTheMessageLoopRunsIsRaceFree)
{
    // Some hosts prepare from their audio thread: the meter reset, the latency
    // and the emulation's timers must then be left to the message thread.
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> preparations { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int round = 0;

        while (running.load())
        {
            processor.prepareToPlay (++round % 2 == 0 ? 96000.0 : 44100.0, 256);
            ++preparations;

            for (int block = 0; block < 8; ++block)
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // Two seconds, and until the audio thread has prepared often enough
    // (however slowly a busy machine runs, within a minute).
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };
    double preparedSum = 0.0;
    int round = 0;

    while (elapsed() < 2000 || (preparations.load() <= 10 && elapsed() < 60000))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        (void) processor.getRmsMeterLevel (1);
        (void) processor.getPeakMeterLevel (0);
        (void) processor.getLatencySamples();

        // The window reads the "Default" preset, which preparation reads too,
        // and now and then the settings menu rewrites it.
        (void) processor.getDefaultPresetValue (labelModeKey, extraTag);

        if (++round % 20 == 0)
            processor.setValueInAllPresets (round % 40 == 0, labelModeKey, extraTag);

        // The main panel reads the prepared rate, the preset bar the rate and the block size.
        preparedSum += processor.preparedSampleRate + processor.preparedBlockSize;
    }

    running.store (false);
    audio.join();

    EXPECT_GT (preparations.load(), 10);
    EXPECT_GT (preparedSum, 0.0);
}
