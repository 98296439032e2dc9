// A view of the plug-in that nobody touches changes nothing, however the host
// makes it. A host makes the first view of a process before its thread has
// become the one the framework runs the plug-in's messages on, so the
// controls take their parameters later, once the messages run; Carla makes
// the view on its own thread as soon as the plug-in is loaded and never
// attaches it; hosts send every parameter's value again. None of that moves a
// parameter, reaches the host as an edit, or marks the loaded preset as
// changed. Each case runs in a process of its own, so that its view is the
// process's first.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/host/PlainHostParts.h"
#include "tests/unit/WindowSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace
{
    using namespace Steinberg;
    using PlainHost::RawInstance;
    using PlainHost::RecordingHandler;

    // Set in the process that runs one case.
    constexpr const char* untouchedViewCaseVariable = "VELMORA_UNTOUCHED_VIEW_CASE";

    // Runs the current test again in a process of its own and answers true;
    // answers false in that process, which runs the case.
    bool ranInItsOwnProcess()
    {
        if (std::getenv (untouchedViewCaseVariable) != nullptr)
            return false;

        EXPECT_TRUE (TestSupport::endedCleanly (HostSupport::runInOwnProcess (TestSupport::currentTestName(),
                                                                              { { untouchedViewCaseVariable, "1" } })));
        return true;
    }

    // Band frequencies between two steps, with every band's Step on, as a
    // host's parameter view sets them: by their texts.
    struct BandFrequency { const char* title; const char* id; const char* text; };

    const BandFrequency setBeforeTheView[] = {
        { "LB Freq",  "kv_q735_eq1freq_sldr", "33" },
        { "HB Freq",  "kv_q735_eq4freq_sldr", "3300" },
        { "HMB Freq", "kv_q735_eq3freq_sldr", "6056" },
    };

    const BandFrequency setAfterTheView[] = {
        { "LMB Freq", "kv_q735_eq2freq_sldr", "100" },
    };

    const char* const stepSwitches[] = { "LB Step SW", "LMB Step SW", "HMB Step SW", "HB Step SW" };

    // Every entry of a state tree, by kind and id, with its value.
    std::map<juce::String, juce::String> entriesOf (const juce::XmlElement& state)
    {
        std::map<juce::String, juce::String> entries;

        for (auto* child : state.getChildIterator())
            entries[child->getTagName() + " " + child->getStringAttribute ("id")] = child->getStringAttribute ("value");

        return entries;
    }

    // The plug-in's own state tree, from its state blob.
    std::unique_ptr<juce::XmlElement> stateTree (const juce::MemoryBlock& blob)
    {
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    juce::XmlElement* entryOf (const juce::XmlElement* state, const juce::String& type, const juce::String& id)
    {
        if (state != nullptr)
            for (auto* child : state->getChildIterator())
                if (child->hasTagName (type) && child->getStringAttribute ("id") == id)
                    return child;

        return nullptr;
    }

    bool showsRedDot (const juce::XmlElement* state)
    {
        const auto* entry = entryOf (state, "EXTRA", "kv_q735_reddotstate");
        return entry != nullptr && entry->getIntAttribute ("value") != 0;
    }

    // What the case's host does, whichever host it is.
    struct Host
    {
        std::function<void (const juce::String& title, double normalised)> setValue;
        std::function<double (const juce::String& title, const juce::String& text)> valueOfText;
        std::function<std::map<juce::String, double>()> values;    // by title, as the host shows them
        std::function<std::unique_ptr<juce::XmlElement>()> state;  // the plug-in's state tree
        std::function<void()> step;                                // lets the plug-in's messages run a moment

        void setText (const juce::String& title, const juce::String& text)
        {
            setValue (title, valueOfText (title, text));
        }
    };

    // A host of its own VST3 hosting, as Carla is; the framework runs the
    // plug-in's messages on a thread of its own while no view is attached.
    Host plainHost (RawInstance& instance)
    {
        Host host;
        host.setValue = [&instance] (const juce::String& title, double value)
        {
            instance.controller->setParamNormalized (instance.idOf (title), value);
        };
        host.valueOfText = [&instance] (const juce::String& title, const juce::String& text)
        {
            Vst::ParamValue value = -1.0;
            const auto utf16 = text.toUTF16();
            instance.controller->getParamValueByString (instance.idOf (title), reinterpret_cast<Vst::TChar*> (utf16.getAddress()), value);
            return value;
        };
        host.values = [&instance]
        {
            std::map<juce::String, double> values;
            const auto titles = instance.titles();

            for (auto& [id, value] : instance.controllerValues())
                values[titles.at (id)] = value;

            return values;
        };
        host.state = [&instance]
        {
            PlainHost::MemoryStream stream;
            return instance.component->getState (&stream) == kResultOk ? stateTree (stream.data) : nullptr;
        };
        host.step = [] { std::this_thread::sleep_for (std::chrono::milliseconds (10)); };
        return host;
    }

    // A plain host with one instance of the plug-in.
    struct PlainHostCase
    {
        RecordingHandler handler;
        RawInstance instance { handler };
        Host host = plainHost (instance);
    };

    // Changes Mix, as the host's user does, until the state marks the preset
    // as changed. The plug-in's change watch starts a second after its view
    // is made and looks once a second, so by then the view's own timers have
    // run for two seconds at least. A change made before the watch runs marks
    // nothing; the next one comes once the mark could have shown.
    bool waitForTheChangeWatch (Host& host)
    {
        // The first change comes once the watch may run.
        TestSupport::stepUntil ([] { return false; }, host.step, 1500);

        for (int attempt = 0; attempt < 20; ++attempt)
        {
            host.setValue ("Mix", attempt % 2 == 0 ? 0.25 : 0.75);

            if (TestSupport::stepUntil ([&host] { return showsRedDot (host.state().get()); }, host.step, 3000))
                return true;
        }

        return false;
    }

    template <typename Value>
    juce::String differences (const std::map<juce::String, Value>& a, const std::map<juce::String, Value>& b)
    {
        juce::StringArray names;

        for (auto& [title, value] : a)
            if (b.count (title) == 0 || b.at (title) != value)
                names.add (title + " " + juce::String (value) + " -> " + (b.count (title) != 0 ? juce::String (b.at (title)) : "none"));

        return names.joinIntoString (", ");
    }

    // Step on and band frequencies between two steps set before the view is
    // made and after; then the view's timers run. Every value stays where the
    // host put it, and the host hears of no edit.
    void expectTheViewToChangeNothing (Host& host, const std::function<void()>& makeView, const std::function<int()>& editsHeard)
    {
        for (auto* title : stepSwitches)
            host.setText (title, "ON");

        for (auto& band : setBeforeTheView)
            host.setText (band.title, band.text);

        const auto expectAsSet = [&host] (const auto& bands)
        {
            const auto state = host.state();
            ASSERT_NE (state, nullptr);

            for (auto& band : bands)
            {
                const auto* entry = entryOf (state.get(), "PARAM", band.id);
                ASSERT_NE (entry, nullptr) << band.title;
                EXPECT_EQ (entry->getDoubleAttribute ("value"), juce::String (band.text).getDoubleValue()) << band.title;
            }
        };

        expectAsSet (setBeforeTheView);
        makeView();

        for (auto& band : setAfterTheView)
            host.setText (band.title, band.text);

        const auto shown = host.values();
        ASSERT_TRUE (waitForTheChangeWatch (host)) << "the plug-in's timers did not run";

        auto now = host.values();
        now["Mix"] = shown.at ("Mix");
        EXPECT_TRUE (now == shown) << differences (shown, now);

        expectAsSet (setBeforeTheView);
        expectAsSet (setAfterTheView);
        EXPECT_EQ (editsHeard(), 0) << "the host heard of an edit";
    }

    // Counts what the framework's host hears of edits: a value the plug-in
    // sets, or the start of a gesture.
    struct EditsHeard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { ++count; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<int> count { 0 };
    };

    // The plug-in's state tree inside the state that the framework's host keeps.
    std::unique_ptr<juce::XmlElement> stateTreeOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock kept;
        instance.getStateInformation (kept);
        const auto outer = juce::AudioProcessor::getXmlFromBinary (kept.getData(), (int) kept.getSize());
        const auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return {};

        juce::MemoryBlock blob;
        blob.fromBase64Encoding (component->getAllSubText());
        return stateTree (blob);
    }

    // A value as a host gives it back after keeping it in units of its own:
    // the plug-in's own, up to the last bit of a float.
    double keptByTheHost (double value)
    {
        const auto single = (float) value;
        return (double) std::nextafter (single, single < 0.5f ? 1.0f : 0.0f);
    }
}

//==============================================================================
// Carla makes the view on its own thread as soon as the plug-in is loaded,
// keeps it hidden and never attaches it.
TEST (HostUntouchedView, AViewMadeOnTheHostsThreadAndNeverAttachedChangesNothing)
{
    if (ranInItsOwnProcess())
        return;

    PlainHostCase plain;
    ASSERT_TRUE (plain.instance.ready) << HostSupport::bundlePath;
    IPlugView* view = nullptr;

    expectTheViewToChangeNothing (plain.host,
                                  [&] { view = plain.instance.controller->createView (Vst::ViewType::kEditor); ASSERT_NE (view, nullptr); },
                                  [&] { return plain.handler.edits.load(); });

    if (view != nullptr)
        view->release();
}

// A host that opens a project makes the plug-in's view as soon as it has
// loaded the plug-in, and restores the project's state after that (Carla does
// so). Whatever the view set off when it was made runs only then, on the
// restored state. Here another instance's window is open in the host's own
// window, so that the plug-in's messages run on the host's thread, each time
// it serves that window's run loop: after the restore, as a busy host has them.
TEST (HostUntouchedView, AStateRestoredAfterTheViewWasMadeStaysAsRestoredOnceTheMessagesRun)
{
    if (ranInItsOwnProcess())
        return;

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 240, 689, 0, 0, 0);
    XSync (display, False);
    DirectHost::Frame frame (display, parent);

    PlainHostCase open, loaded;
    ASSERT_TRUE (open.instance.ready && loaded.instance.ready) << HostSupport::bundlePath;
    auto* openView = open.instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (openView, nullptr);
    openView->setFrame (&frame);
    ASSERT_EQ (openView->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultTrue);

    // The project: the state of "Second", a preset saved beside "Default" and
    // selected, with settings of its own.
    auto& host = loaded.host;
    host.step = [&frame] { frame.serve(); };
    host.setValue ("LB Gain", 0.8);
    host.setValue ("Main Out", 0.3);

    auto project = host.state();
    ASSERT_NE (project, nullptr);

    for (auto [id, value] : { std::pair<const char*, const char*> { "kv_q735_presetindex", "1" }, { "kv_q735_presetname", "Second" } })
    {
        auto* entry = entryOf (project.get(), "EXTRA", id);

        if (entry == nullptr)
            (entry = project->createNewChildElement ("EXTRA"))->setAttribute ("id", id);

        entry->setAttribute ("value", value);
    }

    PlainHost::MemoryStream projectStream;
    juce::AudioProcessor::copyXmlToBinary (*project, projectStream.data);
    const auto presets = juce::File (juce::SystemStats::getEnvironmentVariable ("VELMORA_DOCUMENTS_DIR", {}))
                             .getChildFile ("Korvane/Q735 Velmora/Presets");
    ASSERT_TRUE (presets.getChildFile ("Second.Q735Preset").replaceWithData (projectStream.data.getData(), projectStream.data.getSize()));

    // The view first, then the project's state.
    auto* view = loaded.instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (loaded.instance.component->setState (&projectStream), kResultTrue);
    auto restored = entriesOf (*host.state());
    auto shown = host.values();
    ASSERT_EQ (restored.at ("EXTRA kv_q735_presetindex"), "1");

    // The view's timers run for two seconds at least; every setting and every
    // parameter stays as restored, but for the change that shows it.
    ASSERT_TRUE (waitForTheChangeWatch (host)) << "the plug-in's timers did not run";
    auto now = entriesOf (*host.state());
    auto showsNow = host.values();

    for (auto* entries : { &restored, &now })
        for (const auto* changed : { "PARAM kv_q735_mix_sldr", "EXTRA kv_q735_reddotstate" })
            entries->erase (changed);

    showsNow["Mix"] = shown.at ("Mix");

    EXPECT_TRUE (now == restored) << differences (restored, now);
    EXPECT_TRUE (showsNow == shown) << differences (shown, showsNow);
    EXPECT_EQ (loaded.handler.edits.load(), 0) << "the host heard of an edit";

    view->release();
    DirectHost::closeView (openView);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}

// The framework's own host makes the view on its message thread, which the
// plug-in's framework takes for its own only once the view is attached.
TEST (HostUntouchedView, TheFirstViewOfAProcessMadeAndAttachedByTheFrameworksHostChangesNothing)
{
    if (ranInItsOwnProcess())
        return;

    const TestSupport::DisplayLock displayLock;
    auto plugin = HostSupport::loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& instance = *plugin.instance;

    EditsHeard edits;
    instance.addListener (&edits);

    Host host;
    host.setValue = [&instance] (const juce::String& title, double value)
    {
        HostSupport::findParameter (instance, title)->setValue ((float) value);
    };
    host.valueOfText = [&instance] (const juce::String& title, const juce::String& text)
    {
        return (double) HostSupport::findParameter (instance, title)->getValueForText (text);
    };
    host.values = [&instance]
    {
        std::map<juce::String, double> values;

        for (auto* parameter : instance.getParameters())
            values[parameter->getName (100)] = parameter->getValue();

        return values;
    };
    host.state = [&instance] { return stateTreeOf (instance); };
    host.step = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); };

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<TestSupport::HostWindow> window;

    expectTheViewToChangeNothing (host,
                                  [&]
                                  {
                                      editor.reset (instance.createEditorIfNeeded());
                                      ASSERT_NE (editor, nullptr);
                                      window = std::make_unique<TestSupport::HostWindow> (*editor);
                                  },
                                  [&] { return edits.count.load(); });

    editor.reset();
    window.reset();
    TestSupport::handlePendingMessages();
    instance.removeListener (&edits);
}

// In Carla a new instance, untouched, showed its preset as changed a second
// after it was loaded: the host had sent every value again.
TEST (HostUntouchedView, ValuesSentAgainMarkNoPresetAsChangedAndAChangeDoes)
{
    if (ranInItsOwnProcess())
        return;

    PlainHostCase plain;
    ASSERT_TRUE (plain.instance.ready) << HostSupport::bundlePath;
    auto& instance = plain.instance;
    auto& host = plain.host;
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);

    // The watch runs once a change shows; the state is then restored as it
    // is, with the mark cleared, as a preset just saved has it.
    ASSERT_TRUE (waitForTheChangeWatch (host));
    {
        auto state = host.state();
        auto* mark = entryOf (state.get(), "EXTRA", "kv_q735_reddotstate");
        ASSERT_NE (mark, nullptr);
        mark->setAttribute ("value", 0);

        PlainHost::MemoryStream stream;
        juce::AudioProcessor::copyXmlToBinary (*state, stream.data);
        ASSERT_EQ (instance.component->setState (&stream), kResultTrue);
        ASSERT_FALSE (showsRedDot (host.state().get()));
    }

    for (auto& [id, value] : instance.controllerValues())
        instance.controller->setParamNormalized (id, keptByTheHost (value));

    // The watch looks three times and finds nothing changed.
    EXPECT_FALSE (TestSupport::stepUntil ([&host] { return showsRedDot (host.state().get()); }, host.step, 3000))
        << "values sent again marked the preset as changed";

    host.setValue ("Mix", 0.5);
    EXPECT_TRUE (TestSupport::stepUntil ([&host] { return showsRedDot (host.state().get()); }, host.step, 10000))
        << "a change did not mark the preset as changed";

    EXPECT_EQ (plain.handler.edits.load(), 0);
    view->release();
}
