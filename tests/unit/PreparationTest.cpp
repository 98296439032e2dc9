#include "ProcessorFixture.h"

#include <thread>

namespace
{
    class PreparationTest : public ProcessorFixture {};
}

TEST_F (PreparationTest, ReadsThePresetsBeforeItLocksOutTheAudioThread)
{
    // A "Default" preset that is as slow as the test wants: its read waits
    // until the test has looked at the callback lock. It has changed since
    // the processor read it, so preparation reads it again.
    const auto defaultPreset = juce::File (processor->presetFolder).getChildFile ("Default.Q735Preset");
    ASSERT_TRUE (defaultPreset.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));

    juce::WaitableEvent reading, looked;
    const auto testThread = std::this_thread::get_id();

    PresetFiles::Testing::beforeEachRead ([&] (const juce::File& file)
    {
        if (file == defaultPreset && std::this_thread::get_id() != testThread)
        {
            reading.signal();
            looked.wait (60000);
        }
    });

    std::thread host ([this] { processor->prepareToPlay (48000.0, 256); });

    const auto readsDefault = reading.wait (60000);

    // While preparation waits for the file, the host could still run a block.
    const auto blockCouldRun = processor->getCallbackLock().tryEnter();

    if (blockCouldRun)
        processor->getCallbackLock().exit();

    looked.signal();
    host.join();
    PresetFiles::Testing::beforeEachRead (nullptr);

    EXPECT_TRUE (readsDefault) << "preparation did not read the \"Default\" preset";
    EXPECT_TRUE (blockCouldRun);
    EXPECT_EQ (processor->preparedSampleRate, 48000.0);
}
