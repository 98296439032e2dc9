// A host's audio thread for tests: runs blocks of noise through the processor,
// each under the processor's callback lock as the host's wrapper holds it,
// until stopped, and notes any output sample that is not finite.
#pragma once

#include "ProcessorFixture.h"

#include <atomic>
#include <thread>

namespace TestSupport
{
    class HostAudioThread
    {
    public:
        explicit HostAudioThread (PluginProcessor& processorToRun, int blockSize = 256)
            : processor (processorToRun),
              thread ([this, blockSize] { run (blockSize); })
        {
        }

        ~HostAudioThread()  { stop(); }

        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        bool sawNonFinite() const   { return nonFinite.load(); }
        int blocksRun() const       { return blocks.load(); }

    private:
        void run (int blockSize)
        {
            const auto input = noise<float> (2, blockSize);
            auto buffer = input;
            juce::MidiBuffer midi;

            while (running.load())
            {
                buffer.makeCopyOf (input, true);
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                if (! allFinite (buffer))
                    nonFinite = true;

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        PluginProcessor& processor;
        std::atomic<bool> running { true }, nonFinite { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}
