// Where the plug-in keeps files that all of its instances share.
#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // Name of the environment variable that, when set to a non-empty path,
    // replaces the documents folder (used by tests and portable setups).
    extern const char* const documentsFolderVariable;

    // The documents folder under which the maker's folder lives: the
    // variable above when set; else, on Windows and macOS, the documents
    // folder shared by all users of the machine, and elsewhere the user's
    // documents folder (XDG, then $HOME/Documents). An empty File when there
    // is no such folder (for example when HOME is not set on Linux); callers
    // then store nothing.
    juce::File getDocumentsFolder();
}
