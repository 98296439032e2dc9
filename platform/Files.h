// Reading files that anyone may have put in a shared folder: only regular
// files, of a bounded size, without waiting on a pipe or a device.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace Platform
{
    // What tells one version of a file from another without reading it.
    struct FileStamp
    {
        juce::uint64 device = 0, node = 0;
        juce::int64 size = 0;
        juce::int64 modifiedNs = 0, changedNs = 0;   // since 1970, in nanoseconds

        // The later of the two times: a copy that keeps the original's
        // modification time (cp -p, rsync -t) still changes the change time.
        juce::int64 lastChangeNs() const noexcept;

        bool operator== (const FileStamp& other) const noexcept;
        bool operator!= (const FileStamp& other) const noexcept   { return ! operator== (other); }
    };

    // The stamp of what the path names now (links followed), or nothing when
    // nothing is there.
    std::optional<FileStamp> stampOf (const juce::File& file);

    // Reads the whole file into `data` when it is a regular file (links
    // followed) of at most `maximumBytes`. Kind and size are checked before
    // the file is opened, so a pipe or a device found there is never opened
    // (opening a device can act on it). Should the path be swapped for one
    // between that check and the opening, it is opened without waiting and
    // refused by the same check on the opened file, before anything is read;
    // no more than the bound is ever read, so neither a pipe, a device nor a
    // file that grows meanwhile holds the caller up. `stamp`, when
    // given, receives the stamp of the file found, also when it is refused.
    // False, with `data` empty, when the file cannot be opened or is refused,
    // when a read fails, or when the file ends before the size it had.
    bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data,
                          FileStamp* stamp = nullptr);

    namespace Testing
    {
        // The reads of readRegularFile go through this function in place of
        // the system's `read` (nullptr: the system's), so that a test can make
        // a read fail part way. Set it only while no file is read.
        using ReadFunction = juce::int64 (*) (int descriptor, void* buffer, size_t bytes);
        void replaceRead (ReadFunction function);

        // Called by readRegularFile right before it opens a file (none: nothing
        // is called). Set it only while no file is read.
        void beforeOpen (std::function<void (const juce::File&)> function);
    }
}
