#include <gtest/gtest.h>

#include "platform/Documents.h"
#include "TestSupport.h"

#include <cstdlib>
#include <map>
#include <optional>

namespace
{
    // Sets environment variables for one test and puts the old values back.
    class Environment
    {
    public:
        ~Environment()
        {
            for (auto& [name, value] : saved)
                value ? setenv (name.c_str(), value->c_str(), 1) : unsetenv (name.c_str());
        }

        void set (const std::string& name, const char* value)
        {
            if (saved.count (name) == 0)
            {
                const auto* old = std::getenv (name.c_str());
                saved[name] = old ? std::optional<std::string> (old) : std::nullopt;
            }

            value ? setenv (name.c_str(), value, 1) : unsetenv (name.c_str());
        }

    private:
        std::map<std::string, std::optional<std::string>> saved;
    };
}

TEST (DocumentsFolder, TheVariableOverridesEverything)
{
    const auto expected = TestSupport::documentsFolder();
    EXPECT_EQ (Platform::getDocumentsFolder(), expected);

    Environment environment;
    environment.set (Platform::documentsFolderVariable, "relative/path");
    EXPECT_EQ (Platform::getDocumentsFolder(), juce::File());
}

TEST (DocumentsFolder, FollowsTheXdgSettingThenHome)
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    home.getChildFile (".config").createDirectory();

    Environment environment;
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
    Environment environment;
    environment.set (Platform::documentsFolderVariable, nullptr);
    environment.set ("XDG_DOCUMENTS_DIR", nullptr);

    for (const char* home : { (const char*) nullptr, "", "/", "not/absolute" })
    {
        environment.set ("HOME", home);
        EXPECT_EQ (Platform::getDocumentsFolder(), juce::File()) << (home ? home : "(unset)");
    }
}
