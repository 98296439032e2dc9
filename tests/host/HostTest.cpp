// Loads the built VST3 bundle through the framework's VST3 hosting code, as a
// host does, and checks what a host sees of it.
//
//   velmora_host_test                 runs the checks
//   velmora_host_test --describe [p]  loads the bundle (or p) once and prints
//                                     its name, version and parameter count
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/X11Atoms.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using HostSupport::LoadedPlugin;
    using HostSupport::findParameter;
    using HostSupport::loadPlugin;

    // Runs blocks of a sine through the instance; false at the first output
    // sample that is not a finite number.
    bool processSine (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blocks)
    {
        juce::MidiBuffer midi;
        const auto length = buffer.getNumSamples();

        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) (block * length + i)));

            instance.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < length; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        return false;
        }

        return true;
    }

    class HostTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = loadPlugin();
            ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        }

        LoadedPlugin plugin;
    };
}

TEST_F (HostTest, AnnouncesItsIdentity)
{
    const auto& d = *plugin.description;
    EXPECT_EQ (d.name, "Q735 Velmora");
    EXPECT_EQ (d.manufacturerName, "Korvane");
    EXPECT_EQ (d.version, "1.0.7");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("Fx"));
    EXPECT_TRUE (d.category.contains ("EQ"));
    EXPECT_TRUE (d.category.contains ("Filter"));
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (plugin.instance->getName(), "Q735 Velmora");
    EXPECT_FALSE (plugin.instance->acceptsMidi());
    EXPECT_FALSE (plugin.instance->producesMidi());
    EXPECT_EQ (plugin.instance->getTailLengthSeconds(), 0.0);
}

TEST_F (HostTest, ShowsItsFortyOneParametersWithTheirTexts)
{
    auto& instance = *plugin.instance;
    ASSERT_EQ (instance.getParameters().size(), 41);

    const char* const names[] = {
        "Dump Info", "Bypass", "Polarity", "OS", "LB SW", "LMB SW", "HMB SW", "HB SW",
        "LB Step SW", "LMB Step SW", "HMB Step SW", "HB Step SW", "LB Freq", "LMB Freq", "HMB Freq", "HB Freq",
        "LB Gain", "LMB Gain", "HMB Gain", "HB Gain", "Hammer SW", "Voicing", "HP SW", "HP Freq", "LP SW",
        "LP Freq", "Tremor Gain", "Main Out", "LB Type", "LMB Type", "HMB Type", "HB Type", "LS SW", "LS Freq",
        "LS Gain", "HS SW", "HS Freq", "HS Gain", "Mix", "Dual Mono", "HPF"
    };

    for (int i = 0; i < 41; ++i)
        EXPECT_EQ (instance.getParameters()[i]->getName (100), names[i]) << "parameter " << i;

    struct TextCase { const char* name; const char* text; };
    const TextCase defaults[] = {
        { "LB Freq", "20" }, { "HMB Freq", "800" }, { "HS Freq", "10.00K" }, { "LS Freq", "100" },
        { "HP Freq", "20" }, { "LP Freq", "20K" }, { "Main Out", "0.0dB" }, { "Mix", "0%D" },
        { "LB Type", "Punchx1" }, { "LS SW", "HS ON" }, { "HPF", "Post Hammer" }, { "LB Gain", "0.0" },
        { "Voicing", "0.0" }, { "Dump Info", " " }, { "Hammer SW", "" }
    };

    for (auto& c : defaults)
    {
        auto* parameter = findParameter (instance, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << c.name;
    }

    ASSERT_NE (instance.getBypassParameter(), nullptr);
    EXPECT_EQ (instance.getBypassParameter()->getName (100), "Bypass");
}

TEST_F (HostTest, ItsOneProgramHasAName)
{
    // The program list is asked for through the module's own unit interface,
    // as VST3 hosts and the SDK's validator do.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    plugin.instance->getExtensions (finder);
    ASSERT_NE (finder.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (finder.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Q735 Velmora");

    units->release();
}

TEST_F (HostTest, AcceptsMonoAndStereoOnly)
{
    auto& instance = *plugin.instance;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (stereo, mono)));
}

TEST_F (HostTest, ProcessesABlock)
{
    auto& instance = *plugin.instance;
    instance.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    ASSERT_TRUE (processSine (instance, buffer, 40));

    EXPECT_GT (buffer.getMagnitude (0, 256), 0.1f);
    EXPECT_LT (buffer.getMagnitude (0, 256), 0.5f);
    instance.releaseResources();
}

TEST_F (HostTest, StateSavedThroughTheHostRestoresInANewInstance)
{
    auto& instance = *plugin.instance;

    // Every parameter away from its default.
    juce::Random random (17);

    for (auto* parameter : instance.getParameters())
    {
        const auto d = parameter->getDefaultValue();
        parameter->setValueNotifyingHost ((d < 0.5f ? 0.7f : 0.0f) + 0.3f * random.nextFloat());
    }

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);

    auto restored = loadPlugin();
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.instance->setStateInformation (state.getData(), (int) state.getSize());

    // The restored instance saves exactly what was restored: every parameter's value.
    juce::MemoryBlock restoredState;
    restored.instance->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);

    // And the host sees the restored values, not the defaults.
    const auto& copy = restored.instance->getParameters();
    ASSERT_EQ (copy.size(), instance.getParameters().size());

    for (int i = 0; i < copy.size(); ++i)
    {
        // The plug-in snaps values to its steps, so the host's value differs, its text does not.
        EXPECT_EQ (copy[i]->getCurrentValueAsText(), instance.getParameters()[i]->getCurrentValueAsText()) << copy[i]->getName (100);
        EXPECT_GT (std::abs (copy[i]->getValue() - copy[i]->getDefaultValue()), 0.05f) << copy[i]->getName (100);
    }
}

namespace
{
    // The component's own part of a host's saved state: the plug-in's state
    // blob followed by the wrapper's private data (eight zero bytes, the size
    // of its data as eight bytes, and its identifier).
    constexpr auto privateDataIdentifier = "JUCEPrivateData";

    std::unique_ptr<juce::XmlElement> hostStateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }

    juce::MemoryBlock componentStateOf (const juce::XmlElement& hostState)
    {
        juce::MemoryBlock component;

        if (auto* part = hostState.getChildByName ("IComponent"))
            component.fromBase64Encoding (part->getAllSubText());

        return component;
    }

    // The text of the plug-in's blob at the start of the component state.
    juce::String pluginStateOf (juce::AudioPluginInstance& instance)
    {
        const auto component = componentStateOf (*hostStateOf (instance));

        if (component.getSize() < 9)
            return {};

        const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        return juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8,
                                       (int) juce::jmin ((size_t) length, component.getSize() - 8));
    }

    juce::MemoryBlock withComponentState (juce::XmlElement hostState, const juce::MemoryBlock& component)
    {
        auto* part = hostState.getChildByName ("IComponent");
        part->deleteAllTextElements();
        part->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (hostState, state);
        return state;
    }

    void writeLittleEndian (juce::MemoryBlock& block, size_t offset, juce::uint64 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            block[offset + (size_t) i] = (char) (value >> (8 * i));
    }
}

TEST_F (HostTest, ASessionWhoseWrapperSizeWordIsDamagedStillRestoresThePluginState)
{
    auto& saved = *plugin.instance;

    for (auto* name : { "Mix", "LB Gain", "HS Freq", "Voicing" })
        findParameter (saved, name)->setValueNotifyingHost (0.8f);

    const auto hostState = hostStateOf (saved);
    ASSERT_NE (hostState, nullptr);
    const auto component = componentStateOf (*hostState);
    const auto size = (juce::uint64) component.getSize();
    const auto identifierSize = std::strlen (privateDataIdentifier);
    ASSERT_GT (size, identifierSize + 16 + 9);
    ASSERT_EQ (juce::String (static_cast<const char*> (component.getData()) + size - identifierSize, identifierSize),
               privateDataIdentifier);

    const auto sizeWordAt = (size_t) size - identifierSize - 8;

    struct Case { const char* what; juce::uint64 sizeWord; bool longestText; };
    const Case cases[] = {
        { "a size reaching before the data", size, false },
        { "a size that leaves about a gigabyte", (juce::uint64 (1) << 32) + size - 31 - 1000000000, false },
        { "the same, and the blob states the longest text", (juce::uint64 (1) << 32) + size - 31 - 1000000000, true },
        { "all bits set", ~juce::uint64 (0), true },
        { "the top bit set", juce::uint64 (1) << 63, false },
    };

    for (auto& c : cases)
    {
        auto damaged = component;
        writeLittleEndian (damaged, sizeWordAt, c.sizeWord, 8);

        if (c.longestText)
            writeLittleEndian (damaged, 4, 0x7fffffff, 4);

        auto restored = loadPlugin();
        ASSERT_NE (restored.instance, nullptr) << restored.error;

        const auto state = withComponentState (*hostState, damaged);
        restored.instance->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (pluginStateOf (*restored.instance), pluginStateOf (saved)) << c.what;

        for (auto* name : { "Mix", "LB Gain", "HS Freq", "Voicing" })
            EXPECT_EQ (findParameter (*restored.instance, name)->getCurrentValueAsText(),
                       findParameter (saved, name)->getCurrentValueAsText()) << name << ", " << c.what;
    }
}

TEST_F (HostTest, HostValuesThatAreNotNumbersChangeNothing)
{
    auto& instance = *plugin.instance;
    instance.prepareToPlay (44100.0, 256);

    for (auto* name : { "Mix", "LB Gain", "HS Freq", "LB Type" })
        findParameter (instance, name)->setValueNotifyingHost (0.6f);

    juce::AudioBuffer<float> buffer (2, 256);
    // Parameter values and blocks reach the module at once, so the state
    // read back holds them without waiting.
    ASSERT_TRUE (processSine (instance, buffer, 1));
    const auto before = pluginStateOf (instance);

    // Through the controller and through the audio thread's parameter changes, as hosts send them.
    for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (auto* parameter : instance.getParameters())
            parameter->setValue (value);

        ASSERT_TRUE (processSine (instance, buffer, 4));
        EXPECT_EQ (pluginStateOf (instance), before);
    }

    instance.releaseResources();
}

// Headless render and scan tools ask whether there is an editor without any
// display: the plug-in builds its editor for the view and must not crash.
TEST (HostWithoutDisplay, AsksForTheEditorAndProcessesABlock)
{
    if (std::getenv ("DISPLAY") != nullptr)
    {
        // Run this test again in a process of its own with no display.
        EXPECT_TRUE (TestSupport::endedCleanly (HostSupport::runInOwnProcess ("HostWithoutDisplay.*", { { "DISPLAY", nullptr } })));
        return;
    }

    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& instance = *plugin.instance;

    // Each answer creates a view, with the editor in it, and releases it again.
    EXPECT_TRUE (instance.hasEditor());
    EXPECT_TRUE (instance.hasEditor());

    const auto level = HostSupport::playOneBlock (instance);
    EXPECT_GT (level, 0.01f);
    EXPECT_TRUE (std::isfinite (level));
}

int main (int argc, char** argv)
{
    // The plug-in writes its presets under this folder; keep them away from the user's.
    // mkdtemp makes the folder atomically, so parallel test processes never share one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("velmora-host-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
        return 1;

    const juce::File documents (pattern);
    setenv ("VELMORA_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 0);

    if (std::getenv (HostSupport::untouchedDisplayVariable) == nullptr)
        TestSupport::internWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;

        if (argc >= 2 && juce::String (argv[1]) == "--describe")
        {
            if (argc >= 3)
                HostSupport::bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName();

            auto plugin = loadPlugin();

            if (plugin.instance == nullptr)
            {
                std::cerr << "Could not load " << HostSupport::bundlePath << ": " << plugin.error << std::endl;
                result = 1;
            }
            else
            {
                std::cout << plugin.description->name << " " << plugin.description->version
                          << " by " << plugin.description->manufacturerName << ": "
                          << plugin.instance->getParameters().size() << " parameters" << std::endl;
            }
        }
        else
        {
            ::testing::InitGoogleTest (&argc, argv);
            result = RUN_ALL_TESTS();
        }
    }

    documents.deleteRecursively();
    return result;
}
