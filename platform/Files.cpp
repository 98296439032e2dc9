/*
 * Reads small regular files with limits on size and type, and gives a stamp that shows whether a
 * file has changed. On POSIX systems readRegularFile stats the path, refuses anything that is not
 * a regular file within the size limit, opens it without blocking, checks it again through the
 * open descriptor, and reads at most one byte past the expected size. Elsewhere the same checks
 * run through the framework's file API, and the stamp has millisecond resolution with no device or
 * node. Testing can swap the read call and run a callback just before the open, so the checks
 * around each step can be exercised.
 */
#include "Files.h"

#include <atomic>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace Platform
{
    namespace
    {
        // The read call to use in place of ::read when non-null. It is loaded anew on each pass of
        // the read loop.
        std::atomic<Testing::ReadFunction> readFunction { nullptr };
        std::function<void (const juce::File&)> openHook;
    }

    namespace Testing
    {
        void replaceRead (ReadFunction function)   { readFunction.store (function); }

        void beforeOpen (std::function<void (const juce::File&)> function)
        {
            openHook = std::move (function);
        }
    }

    bool FileStamp::operator== (const FileStamp& other) const noexcept
    {
        // Equal only when all five fields match, so a changed size, inode, device or either time
        // counts as a change.
        return device == other.device && node == other.node && size == other.size
            && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }

    juce::int64 FileStamp::lastChangeNs() const noexcept
    {
        // The later of the two times. A metadata-only change, such as a rename in place, moves
        // changedNs but not modifiedNs.
        return juce::jmax (modifiedNs, changedNs);
    }

   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    namespace
    {
        juce::int64 nanoseconds (const struct timespec& t) noexcept
        {
            // Example: 2 s and 5 ns give 2000000005.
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

        bool isRegularWithin (const struct stat& info, size_t maximumBytes) noexcept
        {
            // A size of 0 passes, so a maximumBytes of 0 admits only empty files.
            return S_ISREG (info.st_mode) && info.st_size >= 0 && (juce::uint64) info.st_size <= (juce::uint64) maximumBytes;
        }

        struct Descriptor
        {
            explicit Descriptor (int d) noexcept : fd (d) {}
            // Closes on every return path of readRegularFile. A failed open's -1 is never closed.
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

        const auto& path = file.getFullPathName();
        struct stat info;

        // Only a regular file is opened: opening a device acts on it (a serial
        // port resets), and opening a pipe would wait for a writer.
        if (path.isEmpty() || stat (path.toRawUTF8(), &info) != 0)
            return false;

        // The stamp is filled before the type and size check, so a caller also learns the stamp of
        // a file that is refused.
        if (stamp != nullptr)
            *stamp = stampOf (info);

        if (! isRegularWithin (info, maximumBytes))
            return false;

        if (openHook)
            openHook (file);

        // The path may name something else by the time it is opened: it is
        // opened without waiting all the same, and checked again once open.
        const Descriptor opened (open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));

        if (opened.fd < 0 || fstat (opened.fd, &info) != 0)
            return false;

        // Replaced by the stamp of what was actually opened, which may differ from what stat saw.
        if (stamp != nullptr)
            *stamp = stampOf (info);

        if (! isRegularWithin (info, maximumBytes))
            return false;

        // One byte more than the file's size is asked for, so that a file
        // that grows while it is read is refused rather than read on; one that
        // ends early, or a read that fails, gives nothing either.
        juce::MemoryBlock buffer ((size_t) info.st_size + 1);
        size_t total = 0;

        while (total < buffer.getSize())
        {
            auto* const into = static_cast<char*> (buffer.getData()) + total;
            const auto read = readFunction.load();
            const auto n = read != nullptr ? read (opened.fd, into, buffer.getSize() - total)
                                           : (juce::int64) ::read (opened.fd, into, buffer.getSize() - total);

            // A read cut short by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;

            if (n < 0)
                return false;

            if (n == 0)
                break;

            total += (size_t) n;
        }

        // Example: an expected size of 10 uses a buffer of 11. A file that grew fills 11 bytes and
        // is refused; one that shrank to 8 ends early and is refused too.
        if (total != (size_t) info.st_size)
            return false;

        buffer.setSize (total);
        // data is replaced only on success; every failure leaves it empty after the reset above.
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
        // Millisecond times scaled to nanoseconds. changedNs holds the creation time here, and
        // device and node keep their defaults.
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

        // Checked before it is opened, and again once it is.
        if (! file.existsAsFile() || file.getSize() < 0 || (juce::uint64) file.getSize() > (juce::uint64) maximumBytes)
            return false;

        if (openHook)
            openHook (file);

        // The hook runs between the first check and the open, so the second check below sees the
        // file as it is once opened.
        juce::FileInputStream in (file);

        if (! file.existsAsFile() || ! in.openedOk() || in.getTotalLength() < 0
             || (juce::uint64) in.getTotalLength() > (juce::uint64) maximumBytes)
            return false;

        // Asks for one byte past the length, so a file that grew gives a count that does not match
        // and is refused.
        juce::MemoryBlock buffer ((size_t) in.getTotalLength() + 1);
        const auto total = in.read (buffer.getData(), buffer.getSize());

        if (total != in.getTotalLength())
            return false;

        buffer.setSize ((size_t) total);
        data.swapWith (buffer);
        return true;
    }
   #endif
}
