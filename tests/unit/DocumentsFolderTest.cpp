#include <gtest/gtest.h>

#include "platform/Documents.h"
#include "TestSupport.h"

TEST (DocumentsFolder, TheVariableOverridesEverything)
{
    const auto expected = TestSupport::documentsFolder();
    EXPECT_EQ (Platform::getDocumentsFolder(), expected);

    TestSupport::Environment environment;
    environment.set (Platform::documentsFolderVariable, "relative/path");
    EXPECT_EQ (Platform::getDocumentsFolder(), juce::File());
}

TEST (DocumentsFolder, FollowsTheXdgSettingThenHome)
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    home.getChildFile (".config").createDirectory();

    TestSupport::Environment environment;
    environment.set (Platform::documentsFolderVariable, nullptr);
    environment.set ("XDG_DOCUMENTS_DIR", nullptr);
    environment.set ("XDG_CONFIG_HOME", nullptr);
    environment.set ("HOME", home.getFullPathName().toRawUTF8());

    EXPECT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Documents"));

    home.getChildFile (".config/user-dirs.dirs").replaceWithText ("# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Papers"));

    environment.set ("XDG_DOCUMENTS_DIR", "/srv/shared docs");
    EXPECT_EQ (Platform::getDocumentsFolder(), juce::File ("/srv/shared docs"));

    home.deleteRecursively();
}

TEST (DocumentsFolder, NoHomeMeansNoFolder)
{
    TestSupport::Environment environment;
    environment.set (Platform::documentsFolderVariable, nullptr);
    environment.set ("XDG_DOCUMENTS_DIR", nullptr);

    for (const char* home : { (const char*) nullptr, "", "/", "not/absolute" })
    {
        environment.set ("HOME", home);
        EXPECT_EQ (Platform::getDocumentsFolder(), juce::File()) << (home ? home : "(unset)");
    }
}
