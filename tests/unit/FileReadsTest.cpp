// Reading a file that anyone may have put in the shared preset folder: a pipe
// or a device found there is never opened, one swapped in for the file before
// its opening is refused, a read that fails part way gives nothing, and
// the "Default" preset's cache never takes a file that may still change
// unseen for a settled one.
#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/PresetFiles.h"
#include "platform/Files.h"
#include "PresetFileSupport.h"
#include "TestSupport.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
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

    // How many bytes the first read of a file gives, in the reads below, and
    // how many reads there have been since the count was last set.
    std::atomic<size_t> firstReadBytes { 0 };
    std::atomic<int> readsDone { 0 };

    void startReads (size_t bytes)
    {
        firstReadBytes = bytes;
        readsDone = 0;
    }

    // A read that gives the first part of the file and then fails, as a disk
    // error or a file system that went away part way would.
    juce::int64 readThenFail (int descriptor, void* buffer, size_t bytes)
    {
        if (readsDone++ == 0)
            return (juce::int64) read (descriptor, buffer, juce::jmin (bytes, firstReadBytes.load()));

        errno = EIO;
        return -1;
    }

    // A read that gives the first part and then meets the end, as when the
    // file is cut short while it is read.
    juce::int64 readThenEnd (int descriptor, void* buffer, size_t bytes)
    {
        return readsDone++ == 0 ? (juce::int64) read (descriptor, buffer, juce::jmin (bytes, firstReadBytes.load())) : 0;
    }

    // The writing end of a pipe, closed at the first read from the other end,
    // so that the reader then meets the pipe's end after what it holds.
    std::atomic<int> pipeWriter { -1 };

    juce::int64 readAfterTheWriterCloses (int descriptor, void* buffer, size_t bytes)
    {
        if (const auto writer = pipeWriter.exchange (-1); writer >= 0)
            close (writer);

        return (juce::int64) read (descriptor, buffer, bytes);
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

        // Only the pipe can be watched for being opened by anyone: other
        // programs open the devices all the time. Every opening of ours
        // passes the hook right before it.
        const OpenWatch watch (pipe);
        ASSERT_TRUE (watch.isWatching());
        const auto readBefore = PresetFiles::Testing::bytesRead();
        juce::StringArray opened;
        Platform::Testing::beforeOpen ([&opened] (const juce::File& file) { opened.add (file.getFullPathName()); });

        for (const auto& path : { link, target })
        {
            juce::MemoryBlock data ("left over", 9);
            Platform::FileStamp stamp;
            EXPECT_FALSE (PresetFiles::readPresetData (path, data, &stamp));
            EXPECT_EQ (data.getSize(), 0u);
            EXPECT_EQ (PresetFiles::readPreset (path), nullptr);
        }

        Platform::Testing::beforeOpen (nullptr);
        EXPECT_EQ (PresetFiles::Testing::bytesRead(), readBefore);
        EXPECT_TRUE (opened.isEmpty()) << opened.joinIntoString (", ");
        EXPECT_FALSE (watch.wasOpened());
    }
}

TEST_F (FileReads, AFileSwappedForAPipeBeforeItIsOpenedIsRefused)
{
    // Swapped between the check of the path and its opening, for a pipe that
    // a reader would find ending just where the file did, or at once.
    for (const bool holdsTheFile : { true, false })
    {
        SCOPED_TRACE (holdsTheFile ? "a pipe holding as many bytes as the file" : "an empty pipe");
        const auto file = writePreset ("Swapped", "x");
        const auto content = TestSupport::contentOf (file);

        Platform::Testing::beforeOpen ([&] (const juce::File& opened)
        {
            if (opened != file)
                return;

            file.deleteFile();
            ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

            if (holdsTheFile)
            {
                // Opened for both reading and writing, it opens without a reader.
                const auto writer = open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE (writer, 0);
                ASSERT_EQ (write (writer, content.getData(), content.getSize()), (ssize_t) content.getSize());
                pipeWriter = writer;
            }
        });

        Platform::Testing::replaceRead (&readAfterTheWriterCloses);
        juce::MemoryBlock data ("left over", 9);
        EXPECT_FALSE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, data));
        EXPECT_EQ (data.getSize(), 0u);

        Platform::Testing::replaceRead (nullptr);
        Platform::Testing::beforeOpen (nullptr);

        if (const auto writer = pipeWriter.exchange (-1); writer >= 0)
            close (writer);

        file.deleteFile();
    }
}

TEST_F (FileReads, AReadThatFailsPartWayGivesNothing)
{
    // A file whose first part is itself a whole preset: what a read that
    // stops part way has read would be taken for one.
    const auto whole = TestSupport::blobOfText ("<Q735><EXTRA id=\"kv_q735_presetname\" value=\"Partial\"/></Q735>");
    const auto file = preset ("Partial");
    auto content = whole;
    content.append (std::string (1000, ' ').data(), 1000);
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

    juce::MemoryBlock data;
    ASSERT_TRUE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, data));
    ASSERT_EQ (data, content);
    ASSERT_NE (PresetFiles::readPreset (file), nullptr);

    for (const auto read : { &readThenFail, &readThenEnd })
    {
        Platform::Testing::replaceRead (read);
        startReads (whole.getSize());
        juce::MemoryBlock partial ("left over", 9);
        EXPECT_FALSE (Platform::readRegularFile (file, PresetFiles::maximumPresetFileBytes, partial));
        EXPECT_EQ (partial.getSize(), 0u);

        startReads (whole.getSize());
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
