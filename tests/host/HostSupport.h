// Loading the built VST3 bundle through the framework's VST3 hosting code, as
// a host does, and finding its parameters by name.
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/unit/OwnProcessSupport.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace HostSupport
{
    // The bundle the checks load (the built one unless a run names another).
    inline juce::String bundlePath = VELMORA_BUNDLE_PATH;

    // Set in a process that runs on an X server that must stay as no client
    // has touched it: such a process creates no window-manager atoms of its own.
    constexpr const char* untouchedDisplayVariable = "VELMORA_UNTOUCHED_DISPLAY";

    struct LoadedPlugin
    {
        std::unique_ptr<juce::PluginDescription> description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    inline LoadedPlugin loadPlugin (double sampleRate = 44100.0, int blockSize = 512)
    {
        LoadedPlugin loaded;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath);

        if (types.isEmpty())
        {
            loaded.error = "no plug-in found in " + bundlePath;
            return loaded;
        }

        loaded.description = std::make_unique<juce::PluginDescription> (*types[0]);
        loaded.instance = format.createInstanceFromDescription (*loaded.description, sampleRate, blockSize, loaded.error);
        return loaded;
    }

    inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    // Plays one block of a sine through the instance, as a host does once it
    // has loaded it, and answers the level of the block that came out.
    inline float playOneBlock (juce::AudioPluginInstance& instance)
    {
        instance.enableAllBuses();
        instance.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));

        instance.processBlock (buffer, midi);
        instance.releaseResources();
        return buffer.getMagnitude (0, 512);
    }

    // Runs the tests that the filter names once more in a process of this
    // program of its own, with the environment changed as given (a null value
    // removes the variable) and a documents folder of its own, and waits for
    // it for at most the limit. Answers the process's wait status, for
    // TestSupport::endedCleanly: -1 when it could not be started or was stopped.
    inline int runInOwnProcess (const std::string& testFilter, const std::map<std::string, const char*>& changes,
                                std::chrono::milliseconds limit = std::chrono::minutes (5))
    {
        auto withOwnDocuments = changes;
        withOwnDocuments.emplace ("VELMORA_DOCUMENTS_DIR", nullptr);

        const auto child = TestSupport::startTestsInOwnProcess (testFilter, withOwnDocuments);
        return child < 0 ? -1 : TestSupport::waitForProcess (child, limit);
    }
}
