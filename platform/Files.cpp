#include "Files.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace Platform
{
    bool FileStamp::operator== (const FileStamp& other) const noexcept
    {
        return device == other.device && node == other.node && size == other.size
            && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }

   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    namespace
    {
        juce::int64 nanoseconds (const struct timespec& t) noexcept
        {
            return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
        }

        FileStamp stampOf (const struct stat& info) noexcept
        {
            FileStamp stamp;
            stamp.device = (juce::uint64) info.st_dev;
            stamp.node = (juce::uint64) info.st_ino;
            stamp.size = (juce::int64) info.st_size;
           #if JUCE_MAC
            stamp.modifiedNs = nanoseconds (info.st_mtimespec);
            stamp.changedNs = nanoseconds (info.st_ctimespec);
           #else
            stamp.modifiedNs = nanoseconds (info.st_mtim);
            stamp.changedNs = nanoseconds (info.st_ctim);
           #endif
            return stamp;
        }

        struct Descriptor
        {
            explicit Descriptor (int d) noexcept : fd (d) {}
            ~Descriptor()   { if (fd >= 0) close (fd); }
            const int fd;
        };
    }

    std::optional<FileStamp> stampOf (const juce::File& file)
    {
        struct stat info;

        if (file.getFullPathName().isEmpty() || stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;

        return stampOf (info);
    }

    bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data, FileStamp* stamp)
    {
        data.reset();

        if (file.getFullPathName().isEmpty())
            return false;

        // Opening a pipe for reading would wait for a writer: it is opened
        // without waiting, and then refused by its kind.
        const Descriptor opened (open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info;

        if (opened.fd < 0 || fstat (opened.fd, &info) != 0)
            return false;

        if (stamp != nullptr)
            *stamp = stampOf (info);

        if (! S_ISREG (info.st_mode) || info.st_size < 0 || (juce::uint64) info.st_size > (juce::uint64) maximumBytes)
            return false;

        // One byte more than the file's size is asked for, so that a file
        // that grows while it is read is refused rather than read on.
        juce::MemoryBlock buffer ((size_t) info.st_size + 1);
        size_t total = 0;

        while (total < buffer.getSize())
        {
            const auto n = ::read (opened.fd, static_cast<char*> (buffer.getData()) + total, buffer.getSize() - total);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            total += (size_t) n;
        }

        if (total == buffer.getSize())
            return false;

        buffer.setSize (total);
        data.swapWith (buffer);
        return true;
    }
   #else
    std::optional<FileStamp> stampOf (const juce::File& file)
    {
        if (! file.exists())
            return std::nullopt;

        FileStamp stamp;
        stamp.size = file.getSize();
        stamp.modifiedNs = file.getLastModificationTime().toMilliseconds() * 1000000;
        stamp.changedNs = file.getCreationTime().toMilliseconds() * 1000000;
        return stamp;
    }

    bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data, FileStamp* stamp)
    {
        data.reset();

        if (stamp != nullptr)
            if (const auto now = stampOf (file))
                *stamp = *now;

        juce::FileInputStream in (file);

        if (! file.existsAsFile() || ! in.openedOk() || in.getTotalLength() < 0
             || (juce::uint64) in.getTotalLength() > (juce::uint64) maximumBytes)
            return false;

        juce::MemoryBlock buffer ((size_t) in.getTotalLength() + 1);
        const auto total = in.read (buffer.getData(), buffer.getSize());

        if (total < 0 || (size_t) total == buffer.getSize())
            return false;

        buffer.setSize ((size_t) total);
        data.swapWith (buffer);
        return true;
    }
   #endif
}
