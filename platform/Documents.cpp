#include "Documents.h"

#include <cstdlib>

namespace Platform
{
    const char* const documentsFolderVariable = "VELMORA_DOCUMENTS_DIR";

    namespace
    {
        juce::String readVariable (const char* name)
        {
            if (auto* value = std::getenv (name))
                return juce::String::fromUTF8 (value);

            return {};
        }

        bool isUsableAbsolutePath (const juce::String& path)
        {
            return path.isNotEmpty() && juce::File::isAbsolutePath (path);
        }

       #if ! (JUCE_WINDOWS || JUCE_MAC)
        // XDG_DOCUMENTS_DIR from the environment or from the user-dirs file,
        // with $HOME expanded, as the XDG user-directory convention has it.
        juce::String xdgDocumentsFolder (const juce::String& home)
        {
            auto expand = [&home] (juce::String path)
            {
                path = path.trim().unquoted();

                if (path.startsWith ("$HOME"))
                    path = home + path.substring (5);

                return path;
            };

            if (auto fromEnvironment = readVariable ("XDG_DOCUMENTS_DIR"); fromEnvironment.isNotEmpty())
                return expand (fromEnvironment);

            auto configHome = readVariable ("XDG_CONFIG_HOME");

            if (! isUsableAbsolutePath (configHome))
                configHome = home + "/.config";

            juce::StringArray lines;
            juce::File (configHome).getChildFile ("user-dirs.dirs").readLines (lines);

            for (auto& line : lines)
            {
                auto trimmed = line.trim();

                if (trimmed.startsWith ("XDG_DOCUMENTS_DIR="))
                    return expand (trimmed.fromFirstOccurrenceOf ("=", false, false));
            }

            return {};
        }
       #endif
    }

    juce::File getDocumentsFolder()
    {
        if (auto overridden = readVariable (documentsFolderVariable); overridden.isNotEmpty())
            return isUsableAbsolutePath (overridden) ? juce::File (overridden) : juce::File();

       #if JUCE_WINDOWS || JUCE_MAC
        // The documents folder that every user of the machine shares.
        const auto common = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
        return isUsableAbsolutePath (common.getFullPathName()) ? common : juce::File();
       #else
        const auto home = readVariable ("HOME");

        if (! isUsableAbsolutePath (home) || home == "/")
            return {};

        if (auto xdg = xdgDocumentsFolder (home); isUsableAbsolutePath (xdg) && xdg != "/")
            return juce::File (xdg);

        return juce::File (home).getChildFile ("Documents");
       #endif
    }
}
