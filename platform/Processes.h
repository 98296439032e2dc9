// Programs that the plug-in starts and leaves to themselves.
#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // Starts a program (the first entry, looked up on the PATH) with the
    // other entries as its arguments, each passed on as it stands, no shell
    // between. On Linux the program gets nothing of this process: its
    // standard streams are on /dev/null, no other descriptor is open, no
    // signal is blocked or ignored, and it runs in a session of its own. It
    // is not a child of this process: the system waits for it when it
    // finishes, whether or not the caller still exists. False when no process
    // could be started.
    bool startDetached (const juce::StringArray& command);
}
