// The host hears of a new latency only after the processor has let go of its
// callback lock: a host may handle the news at once (the VST3 wrapper restarts
// the component synchronously on the message thread) and wait there for its
// audio thread, which waits for that lock.
#include "tests/unit/ProcessorFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    // Tries the callback lock from another thread whenever the latency is told.
    struct LockProbe : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;

            ++reports;

            std::thread host ([this, processor]
            {
                auto& lock = processor->getCallbackLock();

                if (lock.tryEnter())
                    lock.exit();
                else
                    ++reportsUnderLock;
            });

            host.join();
        }

        std::atomic<int> reports { 0 }, reportsUnderLock { 0 };
    };

    using LatencyReport = ProcessorFixture;
}

TEST_F (LatencyReport, IsToldWithTheCallbackLockFree)
{
    struct Path
    {
        const char* name;
        std::function<void()> change;
    };

    const Path paths[] = {
        { "a preparation at a new rate on the message thread", [this] { prepare (96000.0, 256); } },

        { "a preset loaded as the preset bar loads it", [this]
          {
              set (kv_q735_os_btn, 0.0f);
              juce::MemoryBlock state;
              processor->getStateInformation (state);
              set (kv_q735_os_btn, 1.0f);

              processor->setStateInformation (state.getData(), (int) state.getSize());
              processor->prepareToPlay (processor->preparedSampleRate, processor->preparedBlockSize);
          } },

        { "a switch during playback, told by the meter timer", [this]
          {
              set (kv_q735_hammeractv_btn, 0.0f);
              juce::AudioBuffer<float> block (2, 256);
              block.clear();
              process (block);
              tickMeters();
          } },

        { "a preparation on the host's audio thread, told by the meter timer", [this]
          {
              std::thread audio ([this] { prepare (96000.0, 256); });
              audio.join();
              tickMeters();
          } },
    };

    for (auto& path : paths)
    {
        SetUp();
        set (kv_q735_hammeractv_btn, 1.0f);
        set (kv_q735_os_btn, 1.0f);
        prepare (48000.0, 256);
        ASSERT_EQ (processor->getLatencySamples(), 59);

        LockProbe probe;
        processor->addListener (&probe);
        path.change();
        processor->removeListener (&probe);

        EXPECT_EQ (probe.reports.load(), 1) << path.name;
        EXPECT_EQ (probe.reportsUnderLock.load(), 0) << path.name;
    }
}
