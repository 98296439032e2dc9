// A host that speaks to the module through its VST3 interfaces alone: it loads
// the library, creates the component and the edit controller from the factory,
// connects them and installs a component handler of its own. Some hosts
// restore a session with the component's setState and the controller's
// setState only, and never call setComponentState: the controller must still
// show the restored values.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostSupport.h"
#include "tests/host/PlainHostParts.h"
#include "tests/unit/WindowSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace
{
    using namespace Steinberg;
    using PlainHost::MemoryStream;
    using PlainHost::RawInstance;
    using PlainHost::RecordingHandler;

    // Values a user sets in a host's parameter view, away from the defaults.
    struct Change { const char* title; double value; };

    const Change changes[] = {
        { "Polarity", 1.0 }, { "LB SW", 0.0 }, { "LB Freq", 0.6 }, { "HMB Freq", 0.3 },
        { "LB Gain", 0.8 }, { "HS Gain", 0.2 }, { "Voicing", 0.7 }, { "Mix", 0.4 },
        { "Main Out", 0.3 }, { "LB Type", 1.0 }, { "LP Freq", 0.5 }, { "Tremor Gain", 0.9 },
    };

    struct SavedSession
    {
        MemoryStream state, controllerState;
        std::map<Vst::ParamID, double> values;   // what the saving instance's processor held
        std::vector<Vst::ParamID> changed;
    };

    // Changes the parameters through one instance's controller, as a host's
    // parameter view does, and saves its component state.
    void saveSession (SavedSession& session)
    {
        RecordingHandler handler;
        RawInstance saving (handler);
        ASSERT_TRUE (saving.ready);

        for (auto& change : changes)
        {
            const auto id = saving.idOf (change.title);
            ASSERT_NE (id, Vst::kNoParamId) << change.title;
            ASSERT_EQ (saving.controller->setParamNormalized (id, change.value), kResultOk) << change.title;
            session.changed.push_back (id);
        }

        ASSERT_EQ (saving.component->getState (&session.state), kResultOk);
        ASSERT_GT (session.state.data.getSize(), 9u);
        saving.controller->getState (&session.controllerState);

        // The values the processor took (it snaps some to its steps), as the
        // wrapper's own setComponentState hands them to the controller.
        session.state.seek (0, IBStream::kIBSeekSet, nullptr);
        saving.controller->setComponentState (&session.state);   // the framework answers kNotImplemented
        session.values = saving.controllerValues();
    }

    // Names the parameters whose controller value differs from the saved one.
    juce::String differences (const RawInstance& instance, const SavedSession& session)
    {
        const auto shown = instance.controllerValues();
        const auto titles = instance.titles();
        juce::StringArray names;

        for (auto& [id, value] : session.values)
            if (shown.count (id) == 0 || shown.at (id) != value)
                names.add (titles.count (id) != 0 ? titles.at (id) : juce::String (id));

        return juce::String (names.size()) + " of " + juce::String ((int) session.values.size()) + " differ: "
             + names.joinIntoString (", ");
    }
}

TEST (HostRestoringTheComponentAlone, ControllerShowsTheRestoredValuesAtOnceWithoutAnEdit)
{
    SavedSession session;
    ASSERT_NO_FATAL_FAILURE (saveSession (session));

    RecordingHandler handler;
    RawInstance restoring (handler);
    ASSERT_TRUE (restoring.ready);

    // The fresh instance shows other values for every changed parameter.
    const auto before = restoring.controllerValues();

    for (auto id : session.changed)
        ASSERT_NE (before.at (id), session.values.at (id)) << restoring.titles().at (id);

    handler.reset();
    session.state.seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (restoring.component->setState (&session.state), kResultTrue);

    // On that same call: the controller holds every restored value, and the
    // host was told to read them again, on its own thread, without an edit.
    EXPECT_TRUE (restoring.controllerValues() == session.values) << differences (restoring, session);

    // Such hosts go on with the controller's own state (the framework keeps none there).
    session.controllerState.seek (0, IBStream::kIBSeekSet, nullptr);
    restoring.controller->setState (&session.controllerState);
    EXPECT_TRUE (restoring.controllerValues() == session.values) << differences (restoring, session);

    const auto told = handler.valuesChangedThreads();
    EXPECT_EQ (told.size(), 1u);
    EXPECT_TRUE (std::all_of (told.begin(), told.end(), [] (auto id) { return id == std::this_thread::get_id(); }));
    EXPECT_EQ (handler.edits.load(), 0);

    // A host that calls setComponentState as well sees the same values.
    session.state.seek (0, IBStream::kIBSeekSet, nullptr);
    restoring.controller->setComponentState (&session.state);
    EXPECT_TRUE (restoring.controllerValues() == session.values) << differences (restoring, session);
    EXPECT_EQ (handler.edits.load(), 0);
}

// Once the host has shown a view of the module, the module knows the host's
// message thread. A state restored on another thread reaches the controller
// there, not on the restoring thread.
TEST (HostRestoringTheComponentAlone, AStateRestoredOffTheHostThreadReachesTheControllerOnTheHostThread)
{
    SavedSession session;
    ASSERT_NO_FATAL_FAILURE (saveSession (session));

    const TestSupport::DisplayLock displayLock;
    auto shown = HostSupport::loadPlugin();
    ASSERT_NE (shown.instance, nullptr) << shown.error;
    std::unique_ptr<juce::AudioProcessorEditor> editor (shown.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    TestSupport::HostWindow window (*editor);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return editor->isShowing() && editor->getWidth() == 240; }));

    RecordingHandler handler;
    RawInstance restoring (handler);
    ASSERT_TRUE (restoring.ready);
    handler.reset();

    tresult result = kResultFalse;
    std::thread loader ([&]
    {
        session.state.seek (0, IBStream::kIBSeekSet, nullptr);
        result = restoring.component->setState (&session.state);
    });
    loader.join();
    ASSERT_EQ (result, kResultTrue);

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return restoring.controllerValues() == session.values; }))
        << differences (restoring, session);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! handler.valuesChangedThreads().empty(); }));

    for (auto id : handler.valuesChangedThreads())
        EXPECT_EQ (id, std::this_thread::get_id()) << "the host was called on the restoring thread";

    EXPECT_EQ (handler.edits.load(), 0);

    editor.reset();
    TestSupport::handlePendingMessages();
}

// A new instance starts from the "Default" preset of the preset folder, which
// may hold other values than the parameters' defaults; a host that never calls
// setComponentState must see those values from the start.
TEST (HostRestoringTheComponentAlone, ANewInstanceShowsTheValuesItsDefaultPresetGaveIt)
{
    SavedSession session;
    ASSERT_NO_FATAL_FAILURE (saveSession (session));

    // The component's state starts with the plug-in's own blob ("VC2!", the
    // text's length, the text and its terminator), which is what a preset file holds.
    const auto* bytes = static_cast<const uint8_t*> (session.state.data.getData());
    ASSERT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_LE (textLength + 9, session.state.data.getSize());

    const auto presets = juce::File (juce::SystemStats::getEnvironmentVariable ("VELMORA_DOCUMENTS_DIR", {}))
                             .getChildFile ("Korvane/Q735 Velmora/Presets");
    const auto defaultPreset = presets.getChildFile ("Default.Q735Preset");
    ASSERT_TRUE (defaultPreset.existsAsFile());

    juce::MemoryBlock original;
    ASSERT_TRUE (defaultPreset.loadFileAsData (original));
    ASSERT_TRUE (defaultPreset.replaceWithData (bytes, textLength + 9));

    {
        RecordingHandler handler;
        RawInstance fresh (handler);
        ASSERT_TRUE (fresh.ready);
        EXPECT_TRUE (fresh.controllerValues() == session.values) << differences (fresh, session);
        EXPECT_EQ (handler.edits.load(), 0);
    }

    EXPECT_TRUE (defaultPreset.replaceWithData (original.getData(), original.getSize()));
}
