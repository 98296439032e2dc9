#include "ProcessorFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace
{
    class PreparationTest : public ProcessorFixture {};
}

TEST_F (PreparationTest, ReadsThePresetsBeforeItLocksOutTheAudioThread)
{
    // A "Default" preset that is as slow as the test wants: a named pipe keeps
    // its reader waiting until something writes into it.
    const auto defaultPreset = juce::File (processor->presetFolder).getChildFile ("Default.Q735Preset");
    ASSERT_TRUE (defaultPreset.deleteFile());
    ASSERT_EQ (mkfifo (defaultPreset.getFullPathName().toRawUTF8(), 0600), 0);

    std::atomic<bool> prepared { false };
    std::thread host ([this, &prepared]
    {
        processor->prepareToPlay (48000.0, 256);
        prepared.store (true);
    });

    // Opening the pipe for writing without waiting succeeds once preparation has it open for reading.
    int pipe = -1;

    for (int attempt = 0; attempt < 1000 && pipe < 0 && ! prepared.load(); ++attempt)
    {
        pipe = open (defaultPreset.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (pipe < 0)
            juce::Thread::sleep (10);
    }

    // While preparation waits for the file, the host could still run a block.
    const auto blockCouldRun = processor->getCallbackLock().tryEnter();

    if (blockCouldRun)
        processor->getCallbackLock().exit();

    if (pipe >= 0)
        close (pipe);

    host.join();

    EXPECT_GE (pipe, 0) << "preparation did not read the \"Default\" preset";
    EXPECT_TRUE (blockCouldRun);
    EXPECT_EQ (processor->preparedSampleRate, 48000.0);
}
