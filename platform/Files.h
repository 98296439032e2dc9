// Reading files that anyone may have put in a shared folder: only regular
// files, of a bounded size, without waiting on a pipe or a device.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Platform
{
    // What tells one version of a file from another without reading it.
    struct FileStamp
    {
        juce::uint64 device = 0, node = 0;
        juce::int64 size = 0;
        juce::int64 modifiedNs = 0, changedNs = 0;   // since 1970, in nanoseconds

        bool operator== (const FileStamp& other) const noexcept;
        bool operator!= (const FileStamp& other) const noexcept   { return ! operator== (other); }
    };

    // The stamp of what the path names now (links followed), or nothing when
    // nothing is there.
    std::optional<FileStamp> stampOf (const juce::File& file);

    // Reads the whole file into `data` when it is a regular file (links
    // followed) of at most `maximumBytes`; kind and size are checked on the
    // opened file before anything is read, and no more than the bound is ever
    // read, so neither a pipe, a device nor a file that grows meanwhile holds
    // the caller up. `stamp`, when given, receives the stamp of the opened
    // file, also when it is refused. False, with `data` empty, when the file
    // cannot be opened or is refused.
    bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data,
                          FileStamp* stamp = nullptr);
}
