// The built bundle in a host, among names and paths that are not UTF-8:
// preset files named in Latin-1 on another system or cut short, and a HOME or
// documents folder that cannot be named. This program stands for a host built
// on the stock framework, which overruns its heap on such names itself: they
// are made, read and compared here as bytes only (see ByteNames.h).
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/ByteNames.h"
#include "tests/unit/WindowSupport.h"

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace
{
    using HostSupport::findParameter;
    using HostSupport::loadPlugin;

    const std::string presetsBelowDocuments = "/Korvane/Q735 Velmora/Presets";
    const std::string extension = ".Q735Preset";

    // A preset file of ours: the state of the text, written as the plug-in writes one.
    std::string presetFileOf (const std::string& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xml)), blob);
        return std::string (static_cast<const char*> (blob.getData()), blob.getSize());
    }

    // A preset with the Mix at the value and a stored place in the list, which
    // the upkeep sets to the file's place whenever it lists the file.
    std::string presetWithMix (int mix)
    {
        return presetFileOf ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"" + std::to_string (mix) + "\"/>"
                             "<EXTRA id=\"kv_q735_presetindex\" value=\"9.0\"/></Q735>");
    }

    // The place in the list that a preset file holds, as written.
    std::string storedIndex (const std::string& path)
    {
        const std::string key = "id=\"kv_q735_presetindex\" value=\"";
        const auto content = TestSupport::contentAt (path).value_or ("");
        const auto at = content.find (key);
        return at == std::string::npos ? "(none)" : content.substr (at + key.size(), content.find ('"', at + key.size()) - at - key.size());
    }

    // The top-level window that the X server shows under the title, or 0.
    ::Window shownWindowTitled (const char* title)
    {
        ::Window found = 0;

        TestSupport::withServer ([&] (Display* display)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count && found == 0; ++i)
            {
                XWindowAttributes attributes;
                XTextProperty name {};

                if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                     && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
                {
                    if (name.format == 8 && std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title)
                        found = children[i];

                    XFree (name.value);
                }
            }

            if (children != nullptr)
                XFree (children);
        });

        return found;
    }

    juce::Rectangle<int> screenBoundsOf (::Window window)
    {
        juce::Rectangle<int> bounds;

        TestSupport::withServer ([&] (Display* display)
        {
            XWindowAttributes attributes;
            int x = 0, y = 0;
            ::Window child = 0;

            if (XGetWindowAttributes (display, window, &attributes) != 0
                 && XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0)
                bounds = { x, y, attributes.width, attributes.height };
        });

        return bounds;
    }

    // Whether the plug-in has drawn its window: the host's frame shows black alone.
    bool isDrawn (juce::Component& editor)
    {
        return TestSupport::drawnOver (TestSupport::grabScreen (editor.getScreenBounds()));
    }

    // Where the preset bar's buttons lie in the window at its first size.
    const juce::Point<int> nextButton { 163, 11 }, saveAsButton { 186, 11 };
}

// A preset folder holding files named in Latin-1, and other names that are not
// UTF-8, in a host: the plug-in loads, lists its own presets and loads one
// from the list, and saves through its Save As dialog, which opens on that
// folder and lists it. Every such file stays as it was, byte for byte, and no
// file is written under a replaced form of its name.
TEST (BundleAmongNamesNotUtf8, APresetFolderOfSuchNamesLoadsListsAndSaves)
{
    const TestSupport::DisplayLock displayLock;

    const auto* documents = std::getenv ("VELMORA_DOCUMENTS_DIR");
    ASSERT_NE (documents, nullptr);
    const auto folder = std::string (documents) + presetsBelowDocuments;
    ASSERT_TRUE (juce::File (juce::String (juce::CharPointer_UTF8 (folder.c_str()))).createDirectory());

    TestSupport::ByteNamedEntries entries (folder);

    for (const auto& name : TestSupport::namesNotUtf8)
        ASSERT_TRUE (entries.addFile (name + extension, presetWithMix (70))) << name;

    ASSERT_TRUE (entries.addFile ("ends\xf0\x9f", presetWithMix (70)));
    ASSERT_TRUE (entries.addFile (".write-\xe0" + extension, presetWithMix (70)));
    ASSERT_TRUE (TestSupport::ageAt (folder + "/.write-\xe0" + extension, 600));
    ASSERT_TRUE (entries.addFolder ("Dossier \xe0"));

    // Two presets of its own, one named in UTF-8 with the letter the Latin-1 names hold.
    const auto voix = "Voix \xc3\xa0 la carte" + extension, zebra = "Zebra" + extension;
    ASSERT_TRUE (entries.addFile (voix, presetWithMix (30)));
    ASSERT_TRUE (entries.addFile (zebra, presetWithMix (60)));

    const auto before = TestSupport::treeAt (folder);

    // Loaded as a host's scan and then its session load it: the "Default"
    // preset is written, and the presets listed are numbered by their place.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& instance = *plugin.instance;

    EXPECT_EQ (storedIndex (folder + "/" + voix), "1.0");
    EXPECT_EQ (storedIndex (folder + "/" + zebra), "2.0");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    TestSupport::HostWindow window (*editor);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return editor->getWidth() == 240 && editor->getHeight() == 689 && isDrawn (*editor); }));

    // Another such file appears while the window is open.
    ASSERT_TRUE (entries.addFile ("Nouveau \xe0" + extension, presetWithMix (70)));

    // The list's next preset after "Default" is the one named in UTF-8.
    auto* mix = findParameter (instance, "Mix");
    ASSERT_NE (mix, nullptr);
    const auto mixBefore = mix->getValue();
    const auto origin = editor->getScreenPosition();
    TestSupport::clickAt (origin + nextButton);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return mix->getValue() != mixBefore; })) << "Next loaded no preset";
    EXPECT_TRUE (mix->getCurrentValueAsText().startsWith ("30")) << mix->getCurrentValueAsText();

    // Save As opens its dialog on the preset folder, where the name typed goes.
    TestSupport::clickAt (origin + saveAsButton);

    ::Window dialog = 0;
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return (dialog = shownWindowTitled ("Save Current Preset")) != 0; }))
        << "no Save As dialog";

    // The keys go to the dialog, into its name field, which lies above its buttons.
    const auto dialogBounds = screenBoundsOf (dialog);
    TestSupport::withServer ([&] (Display* display) { XSetInputFocus (display, dialog, RevertToParent, CurrentTime); });
    TestSupport::clickAt (dialogBounds.getBottomLeft() + juce::Point<int> (160, -63));

    TestSupport::saveScreenshot (TestSupport::grabScreen (dialogBounds), "host-save-as-among-names-not-utf8");

    for (auto key : std::initializer_list<KeySym> { XK_s, XK_a, XK_v, XK_e, XK_d, XK_Return })
        TestSupport::typeKey (key);

    const auto saved = folder + "/saved" + extension;
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return TestSupport::contentAt (saved).has_value() && shownWindowTitled ("Save Current Preset") == 0; }))
        << "nothing saved in the preset folder";

    // The list taken again after the save holds it.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return storedIndex (folder + "/" + zebra) == "3.0"; })) << storedIndex (folder + "/" + zebra);
    EXPECT_EQ (storedIndex (folder + "/" + voix), "2.0");

    editor.reset();
    TestSupport::pumpMessages (100);

    // Every file named with bytes that are not UTF-8 is as it was, and
    // nothing was written beside it under a replaced name.
    auto after = TestSupport::treeAt (folder);

    for (const auto& [name, content] : before)
    {
        if (name == voix || name == zebra)
            continue;

        EXPECT_EQ (after.count (name), 1u) << name;
        EXPECT_EQ (after[name], content) << name;
    }

    for (const auto& [name, content] : after)
        EXPECT_FALSE (TestSupport::holdsReplacement (name)) << name;

    EXPECT_EQ (after["Nouveau \xe0" + extension], presetWithMix (70));
    EXPECT_EQ (after.size(), before.size() + 3);   // "Default", "saved" and the file that appeared
    EXPECT_EQ (after.count ("Default" + extension), 1u);
}

namespace
{
    // Set in the process that loads the plug-in with the environment a case
    // gives, to "window" when it also opens the window; the documents variable
    // that process is to have, when any, is handed over in the second one (the
    // test program sets its own otherwise).
    constexpr const char* caseProcessVariable = "VELMORA_TEST_NAMES_CASE";
    constexpr const char* caseDocumentsVariable = "VELMORA_TEST_NAMES_DOCUMENTS";

    // What a host does at load: scans and makes an instance, plays a block and
    // saves its state; and opens and closes its window when asked to.
    void loadAsAHostDoes (bool openWindow)
    {
        if (const auto* documents = std::getenv (caseDocumentsVariable))
            setenv ("VELMORA_DOCUMENTS_DIR", documents, 1);
        else
            unsetenv ("VELMORA_DOCUMENTS_DIR");

        auto plugin = loadPlugin();
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& instance = *plugin.instance;

        EXPECT_GT (HostSupport::playOneBlock (instance), 0.01f);

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);

        if (! openWindow)
            return;

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        TestSupport::HostWindow window (*editor);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return editor->getWidth() == 240 && TestSupport::isShownOnServer (window); }));
        editor.reset();
        TestSupport::pumpMessages (100);
    }
}

// HOME, XDG_DOCUMENTS_DIR, the user-dirs file or the plug-in's own documents
// variable naming a folder by bytes that are not UTF-8: the plug-in loads, and
// since it cannot name that folder, it keeps no presets; it creates nothing,
// neither there nor under a replaced form of the name.
TEST (BundleAmongNamesNotUtf8, LoadsWhereTheDocumentsFolderCannotBeNamed)
{
    if (const auto* inCaseProcess = std::getenv (caseProcessVariable))
    {
        loadAsAHostDoes (std::strcmp (inCaseProcess, "window") == 0);
        return;
    }

    // A case's process may open a window: it takes the display's turn held here.
    const TestSupport::DisplayLock displayLock;

    // The window, whose code reads HOME too, is opened where HOME cannot be named.
    struct Case { const char* what; const char* variable; std::string folder; std::string userDirs; bool window; };
    const Case cases[] = {
        { "the plug-in's documents variable", "VELMORA_DOCUMENTS_DIR", "Voix \xe0 la carte", "", false },
        { "HOME",                             "HOME",                  "\x80" "abcdefghijkl", "", true },
        { "XDG_DOCUMENTS_DIR",                "XDG_DOCUMENTS_DIR",     "\xc0\x80", "", false },
        { "the user-dirs file",               nullptr,                 "",  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xe0\"\n", false },
    };

    // The framework asks gsettings for the desktop's theme, whose settings
    // library keeps a cache of its own: it goes elsewhere.
    const TestSupport::TemporaryFolder cache;
    ASSERT_FALSE (cache.path.empty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TestSupport::TemporaryFolder base;
        ASSERT_FALSE (base.path.empty());

        // A home of its own, and the folder the case names, holding a preset.
        const auto home = base.path + "/home";
        ASSERT_EQ (::mkdir (home.c_str(), 0755), 0);
        ASSERT_EQ (::mkdir ((home + "/.config").c_str(), 0755), 0);

        if (! c.userDirs.empty())
            ASSERT_TRUE (TestSupport::makeFileAt (home + "/.config/user-dirs.dirs", c.userDirs));

        std::map<std::string, const char*> environment { { caseProcessVariable, c.window ? "window" : "load" }, { caseDocumentsVariable, nullptr },
                                                         { "HOME", home.c_str() }, { "XDG_DOCUMENTS_DIR", nullptr },
                                                         { "XDG_CONFIG_HOME", nullptr }, { "XDG_CACHE_HOME", cache.path.c_str() } };
        const auto named = base.path + "/" + c.folder;

        if (c.variable != nullptr)
        {
            ASSERT_EQ (::mkdir (named.c_str(), 0755), 0);
            ASSERT_TRUE (TestSupport::makeFileAt (named + "/Gr\xe4n" + extension, presetWithMix (70)));
            environment[std::strcmp (c.variable, "VELMORA_DOCUMENTS_DIR") == 0 ? caseDocumentsVariable : c.variable] = named.c_str();
        }

        const auto before = TestSupport::treeAt (base.path);
        const auto status = HostSupport::runInOwnProcess ("BundleAmongNamesNotUtf8.LoadsWhereTheDocumentsFolderCannotBeNamed", environment);

        EXPECT_TRUE (TestSupport::endedCleanly (status));
        EXPECT_EQ (TestSupport::treeAt (base.path), before);
    }
}
