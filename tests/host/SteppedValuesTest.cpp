// What a host learns of the parameters whose few values each name a setting:
// that they are discrete and how many values they have (the module's VST3
// parameter info: the host's number of steps is its step count plus one), and
// that a value it sets between two steps is shown as the step in use and reads
// back as that step once the state has gone through the host.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"

#include <cmath>

namespace
{
    // The number of values of every stepped parameter; every other one but
    // "Bypass" is continuous.
    const std::map<juce::String, int> steppedParameters = {
        { "Dump Info", 2 }, { "Polarity", 2 }, { "OS", 2 },
        { "LB SW", 2 }, { "LMB SW", 2 }, { "HMB SW", 2 }, { "HB SW", 2 },
        { "LB Step SW", 2 }, { "LMB Step SW", 2 }, { "HMB Step SW", 2 }, { "HB Step SW", 2 },
        { "Hammer SW", 2 }, { "HP SW", 2 }, { "LP SW", 2 }, { "LS SW", 2 }, { "HS SW", 2 },
        { "LB Type", 3 }, { "LMB Type", 3 }, { "HMB Type", 3 }, { "HB Type", 3 },
        { "HP Freq", 13 }, { "LP Freq", 9 },
    };

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }
}

TEST (HostSteppedValues, SwitchesTypesAndSteppedFiltersAreDiscreteAndKnobsContinuous)
{
    const auto plugin = HostSupport::loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    const auto continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    int stepped = 0;

    for (auto* parameter : plugin.instance->getParameters())
    {
        const auto name = parameter->getName (100);
        SCOPED_TRACE (name);

        if (const auto found = steppedParameters.find (name); found != steppedParameters.end())
        {
            EXPECT_TRUE (parameter->isDiscrete());
            EXPECT_EQ (parameter->getNumSteps(), found->second);
            ++stepped;
        }
        else if (name == "Bypass")
        {
            EXPECT_TRUE (parameter->isDiscrete());
            EXPECT_EQ (parameter->getNumSteps(), 2);
        }
        else
        {
            EXPECT_FALSE (parameter->isDiscrete());
            EXPECT_EQ (parameter->getNumSteps(), continuous);
        }
    }

    EXPECT_EQ (stepped, (int) steppedParameters.size());
}

TEST (HostSteppedValues, AValueBetweenStepsReadsBackAsTheStepInUse)
{
    const auto plugin = HostSupport::loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& instance = *plugin.instance;

    struct Case { const char* name; float hostValue; float step; const char* text; };
    const Case cases[] = {
        { "Dump Info", 0.66f, 1.0f,  " " },
        { "Polarity",  0.4f,  0.0f,  "OFF" },
        { "Hammer SW", 0.51f, 1.0f,  "" },
        { "LB Type",   0.3f,  0.5f,  "Punchx2" },
        { "HB Type",   0.8f,  1.0f,  "Peak" },
        { "HP Freq",   0.49f, 0.5f,  "80" },
        { "LP Freq",   0.2f,  0.25f, "5K" },
    };

    for (auto& c : cases)
        HostSupport::findParameter (instance, c.name)->setValue (c.hostValue);

    // The host keeps the value it set, and shows it as the step in use.
    for (auto& c : cases)
        EXPECT_EQ (HostSupport::findParameter (instance, c.name)->getCurrentValueAsText(), c.text) << c.name;

    // Saved, moved elsewhere and restored, as pluginval's state check does.
    const auto saved = stateOf (instance);

    for (auto& c : cases)
        HostSupport::findParameter (instance, c.name)->setValue (1.0f - c.hostValue);

    TestSupport::handlePendingMessages();
    instance.setStateInformation (saved.getData(), (int) saved.getSize());

    auto restored = HostSupport::loadPlugin();
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto* host : { &instance, restored.instance.get() })
    {
        for (auto& c : cases)
        {
            auto* parameter = HostSupport::findParameter (*host, c.name);
            EXPECT_TRUE (TestSupport::pumpUntil ([&] { return parameter->getValue() == c.step; }))
                << c.name << " reads " << parameter->getValue() << " instead of " << c.step << " after the state's round trip";
        }
    }
}
