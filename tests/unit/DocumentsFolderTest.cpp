/*
 * Tests where `Platform::getDocumentsFolder` looks and when it gives up. The plug-in's own
 * variable comes first, then `XDG_DOCUMENTS_DIR`, then the user-dirs file under the config folder,
 * then HOME's Documents folder. An empty `juce::File` is returned when the chosen source is
 * relative, missing or not valid UTF-8. `TestSupport::Environment` sets and unsets variables for
 * each test, with `restore` called between cases, and temporary home folders are made and deleted
 * inside each test.
 */
#include <gtest/gtest.h>

#include "platform/Documents.h"
#include "TestSupport.h"

TEST (DocumentsFolder, TheVariableOverridesEverything)
{
    // With the environment untouched, the result is the folder the test support expects.
    const auto expected = TestSupport::documentsFolder();
    EXPECT_EQ (Platform::getDocumentsFolder(), expected);

    TestSupport::Environment environment;
    // A relative path in the variable gives an empty File instead of falling through to the other
    // sources.
    environment.set (Platform::documentsFolderVariable, "relative/path");
    EXPECT_EQ (Platform::getDocumentsFolder(), juce::File());
}

TEST (DocumentsFolder, FollowsTheXdgSettingThenHome)
{
    // `createTempFile` only names a path; `createDirectory` then makes it a folder to act as HOME.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    home.getChildFile (".config").createDirectory();

    TestSupport::Environment environment;
    environment.set (Platform::documentsFolderVariable, nullptr);
    environment.set ("XDG_DOCUMENTS_DIR", nullptr);
    environment.set ("XDG_CONFIG_HOME", nullptr);
    environment.set ("HOME", home.getFullPathName().toRawUTF8());

    EXPECT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Documents"));

    // The file's line, with `$HOME` expanded, takes over from HOME/Documents, and the comment line
    // is skipped.
    home.getChildFile (".config/user-dirs.dirs").replaceWithText ("# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Papers"));

    // The variable outranks the file, and a path containing a space is kept whole.
    environment.set ("XDG_DOCUMENTS_DIR", "/srv/shared docs");
    EXPECT_EQ (Platform::getDocumentsFolder(), juce::File ("/srv/shared docs"));

    home.deleteRecursively();
}

TEST (DocumentsFolder, NoHomeMeansNoFolder)
{
    TestSupport::Environment environment;
    environment.set (Platform::documentsFolderVariable, nullptr);
    environment.set ("XDG_DOCUMENTS_DIR", nullptr);

    // An unset, empty, root or relative HOME each gives no folder.
    for (const char* home : { (const char*) nullptr, "", "/", "not/absolute" })
    {
        environment.set ("HOME", home);
        EXPECT_EQ (Platform::getDocumentsFolder(), juce::File()) << (home ? home : "(unset)");
    }
}

TEST (DocumentsFolder, APathThatIsNotUtf8MeansNoFolder)
{
    // Read with U+FFFD in it, such a path would name, and the plug-in would
    // create, another folder than the one meant.
    const auto home = juce::File::createTempFile ("home");
    home.getChildFile (".config").createDirectory();
    const auto homePath = home.getFullPathName().toStdString();
    const auto userDirs = home.getChildFile (".config/user-dirs.dirs");

    TestSupport::Environment environment;

    // Resets the environment, leaves HOME as the only base, optionally sets one more variable, and
    // rewrites the user-dirs file, so each case has exactly one bad source.
    const auto useOnly = [&] (const char* variable, const std::string& value, const std::string& userDirsText)
    {
        environment.restore();
        environment.set (Platform::documentsFolderVariable, nullptr);
        environment.set ("XDG_DOCUMENTS_DIR", nullptr);
        environment.set ("XDG_CONFIG_HOME", nullptr);
        environment.set ("HOME", homePath.c_str());

        if (variable != nullptr)
            environment.set (variable, value.c_str());

        userDirs.replaceWithData (userDirsText.data(), userDirsText.size());
    };

    // The baseline must give HOME/Documents, so the failures below come only from the bad bytes.
    useOnly (nullptr, {}, {});
    ASSERT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Documents"));

    struct Case { const char* what; const char* variable; std::string value; std::string userDirs; };
    // Each case places bytes that are not valid UTF-8 in the one source that would otherwise
    // decide the folder.
    const Case cases[] = {
        { "the plug-in's variable",          Platform::documentsFolderVariable, "/srv/Voix \xe0 la carte", "" },
        { "HOME",                            "HOME",              "/home/\x80" "abcdefghijkl", "" },
        { "HOME cut short",                  "HOME",              "/home/ends\xf0\x9f", "" },
        { "XDG_DOCUMENTS_DIR",               "XDG_DOCUMENTS_DIR", "/srv/\xc0\x80", "" },
        { "XDG_CONFIG_HOME",                 "XDG_CONFIG_HOME",   "/etc/\xe0\x80\x80", "" },
        { "the user-dirs file",              nullptr,             "",  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xe0\"\n" },
        { "the user-dirs file, a surrogate", nullptr,             "",  "  XDG_DOCUMENTS_DIR=/srv/s\xed\xa0\x80\n" },
    };

    for (const auto& c : cases)
    {
        useOnly (c.variable, c.value, c.userDirs);
        EXPECT_EQ (Platform::getDocumentsFolder(), juce::File()) << c.what;
    }

    // Other lines of the user-dirs file may hold anything.
    useOnly (nullptr, {}, "XDG_MUSIC_DIR=\"$HOME/Musik \xe0\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // The bad bytes are on the music line, which is not read for the documents folder, so the
    // documents line still gives Papers.
    EXPECT_EQ (Platform::getDocumentsFolder(), home.getChildFile ("Papers"));

    environment.restore();
    home.deleteRecursively();
}
