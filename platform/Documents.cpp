#include "Documents.h"
#include "Files.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace Platform
{
    const char* const documentsFolderVariable = "VELMORA_DOCUMENTS_DIR";

    namespace
    {
        // The bytes as text when they are UTF-8 (and hold no zero byte);
        // nothing when they are not. Text read from other bytes holds U+FFFD
        // in their place, and a path so read names another folder than the
        // one meant.
        std::optional<juce::String> utf8Text (const char* bytes, size_t size)
        {
            if (size > (size_t) std::numeric_limits<int>::max())
                return std::nullopt;

            // The framework reads each sequence that is not UTF-8 as U+FFFD:
            // the bytes are text only when it gives exactly them back.
            auto text = juce::String::fromUTF8 (bytes, (int) size);

            if (text.getNumBytesAsUTF8() != size || std::memcmp (text.toRawUTF8(), bytes, size) != 0)
                return std::nullopt;

            return text;
        }

        // The variable's value (empty when it is not set), or nothing when its
        // bytes are not UTF-8: such a path cannot be named here as it is.
        std::optional<juce::String> readVariable (const char* name)
        {
            const auto* value = std::getenv (name);
            return value != nullptr ? utf8Text (value, std::strlen (value)) : juce::String();
        }

        bool isUsableAbsolutePath (const juce::String& path)
        {
            return path.isNotEmpty() && juce::File::isAbsolutePath (path);
        }

       #if ! (JUCE_WINDOWS || JUCE_MAC)
        // The user-dirs file is a few lines long; a larger one is not read.
        constexpr size_t maximumUserDirsBytes = 64 * 1024;

        // The value of the documents line of the user-dirs file, as its bytes;
        // nothing when the file or the line is not there.
        std::optional<std::string> userDirsDocumentsLine (const juce::String& configHome)
        {
            juce::MemoryBlock data;

            if (! readRegularFile (juce::File (configHome).getChildFile ("user-dirs.dirs"), maximumUserDirsBytes, data))
                return std::nullopt;

            const std::string text (static_cast<const char*> (data.getData()), data.getSize());
            const std::string key = "XDG_DOCUMENTS_DIR=";

            for (size_t start = 0; start < text.size();)
            {
                auto end = text.find ('\n', start);

                if (end == std::string::npos)
                    end = text.size();

                const auto first = text.find_first_not_of (" \t", start);

                if (first < end && text.compare (first, key.size(), key) == 0)
                    return text.substr (first + key.size(), end - first - key.size());

                start = end + 1;
            }

            return std::nullopt;
        }

        // XDG_DOCUMENTS_DIR from the environment or from the user-dirs file,
        // with $HOME expanded, as the XDG user-directory convention has it;
        // empty when neither names one. Nothing when a value on the way is not
        // UTF-8, since the folder it names cannot be named here.
        std::optional<juce::String> xdgDocumentsFolder (const juce::String& home)
        {
            auto expand = [&home] (juce::String path)
            {
                path = path.trim().unquoted();

                if (path.startsWith ("$HOME"))
                    path = home + path.substring (5);

                return path;
            };

            const auto fromEnvironment = readVariable ("XDG_DOCUMENTS_DIR");

            if (! fromEnvironment.has_value())
                return std::nullopt;

            if (fromEnvironment->isNotEmpty())
                return expand (*fromEnvironment);

            auto configHome = readVariable ("XDG_CONFIG_HOME");

            if (! configHome.has_value())
                return std::nullopt;

            if (! isUsableAbsolutePath (*configHome))
                configHome = home + "/.config";

            const auto line = userDirsDocumentsLine (*configHome);

            if (! line.has_value())
                return juce::String();

            const auto value = utf8Text (line->data(), line->size());
            return value.has_value() ? std::optional<juce::String> (expand (*value)) : std::nullopt;
        }
       #endif
    }

    juce::File getDocumentsFolder()
    {
        // A value on the way that is not UTF-8 leaves no documents folder: a
        // replaced form of it would name, and create, another folder.
        const auto overridden = readVariable (documentsFolderVariable);

        if (! overridden.has_value())
            return {};

        if (overridden->isNotEmpty())
            return isUsableAbsolutePath (*overridden) ? juce::File (*overridden) : juce::File();

       #if JUCE_WINDOWS || JUCE_MAC
        // The documents folder that every user of the machine shares.
        const auto common = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
        return isUsableAbsolutePath (common.getFullPathName()) ? common : juce::File();
       #else
        const auto home = readVariable ("HOME");

        if (! home.has_value() || ! isUsableAbsolutePath (*home) || *home == "/")
            return {};

        const auto xdg = xdgDocumentsFolder (*home);

        if (! xdg.has_value())
            return {};

        if (isUsableAbsolutePath (*xdg) && *xdg != "/")
            return juce::File (*xdg);

        return juce::File (*home).getChildFile ("Documents");
       #endif
    }
}
