// Runs the unit tests with the framework initialised and the documents folder
// pointed at a fresh temporary folder, so no test touches a user's files.
// Editor tests open real windows on the X display named by DISPLAY.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "platform/Documents.h"
#include "TestSupport.h"
#include "X11Atoms.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // mkdtemp makes the folder atomically, so parallel test processes never share one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("velmora-tests-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
        return 1;

    const juce::File folder (pattern);
    setenv (Platform::documentsFolderVariable, folder.getFullPathName().toRawUTF8(), 1);

    TestSupport::internWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

    folder.deleteRecursively();
    return result;
}
