// Reading a file that anyone may have put in the shared preset folder: only a
// regular file is ever opened, a read that fails part way gives nothing, and
// the "Default" preset's cache never takes a file that may still change
// unseen for a settled one.
#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/PresetFiles.h"
#include "platform/Files.h"
#include "PresetFileSupport.h"
#include "TestSupport.h"

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class FileReads : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            Platform::Testing::replaceRead (nullptr);
            Platform::Testing::beforeOpen (nullptr);
            folder.deleteRecursively();
        }

        juce::File preset (const juce::String& name) const   { return folder.getChildFile (name + presetExtension); }

        juce::File writePreset (const juce::String& name, const juce::String& value)
        {
            const auto blob = TestSupport::blobOfText ("<Q735><EXTRA id=\"kv_q735_presetname\" value=\"" + value.toStdString() + "\"/></Q735>");
            const auto file = preset (name);
            EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
            return file;
        }

        const juce::File folder = TestSupport::documentsFolder().getNonexistentChildFile ("reads", "", false);

        void SetUp() override   { ASSERT_TRUE (folder.createDirectory()); }
    };

    // Watches a path for being opened, by anyone.
    class OpenWatch
    {
    public:
        explicit OpenWatch (const juce::File& file)
            : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
              watch (descriptor >= 0 ? inotify_add_watch (descriptor, file.getFullPathName().toRawUTF8(), IN_OPEN) : -1)
        {
        }

        ~OpenWatch()   { if (descriptor >= 0) close (descriptor); }

        bool isWatching() const   { return watch >= 0; }

        // Whether the path has been opened since the watch began (the kernel
        // queues the event before the opening call returns).
        bool wasOpened() const
        {
            alignas (inotify_event) char events[4096];
            return read (descriptor, events, sizeof (events)) > 0;
        }

    private:
        const int descriptor, watch;
    };

    // A read that gives the first part of the file and then fails, as a disk
    // error or a file system that went away part way would.
    juce::int64 readThenFail (int descriptor, void* buffer, size_t bytes)
    {
        static thread_local int calls = 0;

        if (calls++ % 2 == 0)
            return (juce::int64) read (descriptor, buffer, juce::jmin (bytes, (size_t) 10));

        errno = EIO;
        return -1;
    }

    // A read that gives the first part and then meets the end, as when the
    // file is cut short while it is read.
    juce::int64 readThenEnd (int descriptor, void* buffer, size_t bytes)
    {
        static thread_local int calls = 0;
        return calls++ % 2 == 0 ? (juce::int64) read (descriptor, buffer, juce::jmin (bytes, (size_t) 10)) : 0;
    }
}

TEST_F (FileReads, APipeOrADeviceBehindAPresetNameIsNeverOpened)
{
    // A pipe is opened without waiting, so its opening can be watched.
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::File targets[] = { pipe, juce::File ("/dev/null"), juce::File ("/dev/zero") };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto link = preset ("Link");
        link.deleteFile();
        ASSERT_TRUE (target.createSymbolicLink (link, true));

        const OpenWatch watch (pipe);
        ASSERT_TRUE (watch.isWatching());
        const auto readBefore = PresetFiles::Testing::bytesRead();

        for (const auto& path : { link, target })
        {
            juce::MemoryBlock data ("left over", 9);
            Platform::FileStamp stamp;
            EXPECT_FALSE (PresetFiles::readPresetData (path, data, &stamp));
            EXPECT_EQ (data.getSize(), 0u);
            EXPECT_EQ (PresetFiles::readPreset (path), nullptr);
        }

        EXPECT_EQ (PresetFiles::Testing::bytesRead(), readBefore);

        if (target == pipe)
        {
            EXPECT_FALSE (watch.wasOpened());
        }
    }
}

TEST_F (FileReads, AFileSwappedForAPipeBeforeItIsOpenedIsRefused)
{
    const auto file = writePreset ("Swapped", "x");
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    Platform::Testing::beforeOpen ([&] (const juce::File& opened)
    {
        if (opened == file)
        {
            file.deleteFile();
            pipe.createSymbolicLink (file, true);
        }
    });

    juce::MemoryBlock data;
    EXPECT_FALSE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, data));
    EXPECT_EQ (data.getSize(), 0u);
}

TEST_F (FileReads, AReadThatFailsPartWayGivesNothing)
{
    const auto file = writePreset ("Partial", juce::String::repeatedString ("x", 1000));
    juce::MemoryBlock data;
    ASSERT_TRUE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, data));
    ASSERT_EQ (data, TestSupport::contentOf (file));

    for (const auto read : { &readThenFail, &readThenEnd })
    {
        Platform::Testing::replaceRead (read);
        juce::MemoryBlock partial ("left over", 9);
        EXPECT_FALSE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, partial));
        EXPECT_EQ (partial.getSize(), 0u);
        EXPECT_EQ (PresetFiles::readPreset (file), nullptr);
        Platform::Testing::replaceRead (nullptr);
    }
}

TEST_F (FileReads, TheDefaultCacheReadsAgainAFileChangedJustNowWhateverItsModificationTime)
{
    // A copy that keeps the modification time of the original (cp -p, rsync -t):
    // its change time is now, and a second such copy within the same tick of
    // the file system's clock leaves the whole stamp as it was. So the file
    // counts as settled only once both times lie well behind.
    const auto file = writePreset ("Default", "first");

    for (int attempt = 0;; ++attempt)
    {
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));

        PresetFiles::CachedPreset cache;
        ASSERT_NE (cache.read (file), nullptr);
        const auto readBefore = PresetFiles::Testing::bytesRead();
        ASSERT_NE (cache.read (file), nullptr);
        const auto readAgain = PresetFiles::Testing::bytesRead() > readBefore;

        // Only meaningful while the change lies less than a second behind;
        // a machine that stalled longer tries again.
        const auto stamp = Platform::stampOf (file);
        ASSERT_TRUE (stamp.has_value());

        if (juce::Time::currentTimeMillis() * 1000000 - stamp->changedNs < 1000000000 || attempt == 20)
        {
            EXPECT_TRUE (readAgain);
            break;
        }
    }
}
