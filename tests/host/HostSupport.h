// Loading the built VST3 bundle through the framework's VST3 hosting code, as
// a host does, and finding its parameters by name.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace HostSupport
{
    // The bundle the checks load (the built one unless a run names another).
    inline juce::String bundlePath = VELMORA_BUNDLE_PATH;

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
}
