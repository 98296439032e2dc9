// Files and folders named by bytes that need not be UTF-8 (names made in
// Latin-1 on another system, or cut short), made, read and removed with the
// system's calls alone. No juce::String is ever made of such a name here: the
// framework reads it with U+FFFD in it, which names another path, and a host
// built on the stock framework overruns its heap on it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace TestSupport
{
    // Names that are not UTF-8: Latin-1 ("à", "À", "ð", "ä", "é"), a lone
    // continuation byte before letters, overlong forms of zero, a surrogate,
    // and sequences cut short by a letter or by the end.
    inline const std::vector<std::string> namesNotUtf8 {
        "Voix \xe0 la carte",
        "\xc0 la carte",
        "\xf0is",
        "Gr\xe4n",
        "Caf\xe9",
        "\x80" "abcdefghijkl",
        "\x80" "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN",
        "\xc0\x80",
        "\xe0\x80\x80",
        "s\xed\xa0\x80",
        "cut\xf0\x9f",
    };

    // The bytes of a file, or nothing when it cannot be read.
    inline std::optional<std::string> contentAt (const std::string& path)
    {
        const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return std::nullopt;

        std::string content;
        char buffer[4096];
        ssize_t n = 0;

        while ((n = ::read (fd, buffer, sizeof (buffer))) > 0)
            content.append (buffer, (size_t) n);

        ::close (fd);
        return n == 0 ? std::optional<std::string> (content) : std::nullopt;
    }

    // Makes a new file holding the bytes; false when it exists or cannot be written.
    inline bool makeFileAt (const std::string& path, const std::string& content)
    {
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        const auto written = ::write (fd, content.data(), content.size());
        return ::close (fd) == 0 && written == (ssize_t) content.size();
    }

    // Sets the file's modification time that many seconds into the past.
    inline bool ageAt (const std::string& path, int seconds)
    {
        timeval now {};
        ::gettimeofday (&now, nullptr);
        now.tv_sec -= seconds;
        const timeval times[] = { now, now };
        return ::utimes (path.c_str(), times) == 0;
    }

    // Everything below a folder, by the bytes of its path from there: each
    // file with its content, each folder as "(folder)", anything else as
    // "(other)". Empty when the folder cannot be read.
    inline std::map<std::string, std::string> treeAt (const std::string& folder)
    {
        static thread_local std::map<std::string, std::string>* tree = nullptr;
        static thread_local size_t prefix = 0;

        std::map<std::string, std::string> found;
        tree = &found;
        prefix = folder.size() + 1;

        ::nftw (folder.c_str(), [] (const char* path, const struct stat* info, int type, FTW* where) -> int
        {
            if (where->level == 0)
                return 0;

            const std::string relative (path + prefix);

            if (type == FTW_F)
                (*tree)[relative] = contentAt (path).value_or ("(unreadable)");
            else if (type == FTW_D)
                (*tree)[relative] = "(folder)";
            else
                (*tree)[relative] = "(other)";

            (void) info;
            return 0;
        }, 16, FTW_PHYS);

        tree = nullptr;
        return found;
    }

    // Removes the folder and everything below it, by the bytes of their names.
    inline void removeTreeAt (const std::string& folder)
    {
        ::nftw (folder.c_str(), [] (const char* path, const struct stat*, int, FTW*) { ::remove (path); return 0; },
                16, FTW_DEPTH | FTW_PHYS);
    }

    // Whether a name holds U+FFFD, as the framework writes what it could not read.
    inline bool holdsReplacement (const std::string& name)
    {
        return name.find ("\xef\xbf\xbd") != std::string::npos;
    }

    // A new folder in the temporary folder (empty path when none could be
    // made), removed with all it holds when it goes.
    class TemporaryFolder
    {
    public:
        TemporaryFolder()
        {
            const auto* base = std::getenv ("TMPDIR");
            std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/velmora-bytes-XXXXXX";
            path = ::mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
        }

        ~TemporaryFolder()
        {
            if (! path.empty())
                removeTreeAt (path);
        }

        std::string path;
    };

    // The entries made with these names are removed again when it goes, even
    // where a test stops early: the framework cannot name them to remove them.
    class ByteNamedEntries
    {
    public:
        explicit ByteNamedEntries (std::string folderPath) : folder (std::move (folderPath)) {}

        ~ByteNamedEntries()
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                removeTreeAt (folder + "/" + *it);
        }

        bool addFile (const std::string& name, const std::string& content)
        {
            made.push_back (name);
            return makeFileAt (folder + "/" + name, content);
        }

        bool addFolder (const std::string& name)
        {
            made.push_back (name);
            return ::mkdir ((folder + "/" + name).c_str(), 0755) == 0;
        }

        const std::string folder;

    private:
        std::vector<std::string> made;
    };
}
