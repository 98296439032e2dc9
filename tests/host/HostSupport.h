// Loading the built VST3 bundle through the framework's VST3 hosting code, as
// a host does, and finding its parameters by name.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    // Runs the tests that the filter names once more in a process of this
    // program of its own, with the environment changed as given (a null value
    // removes the variable) and a documents folder of its own; answers the
    // process's wait status, or -1 when it could not be started.
    inline int runInOwnProcess (const std::string& testFilter, const std::map<std::string, const char*>& changes)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        auto filter = "--gtest_filter=" + testFilter;
        char* arguments[] = { const_cast<char*> (self.c_str()), filter.data(), nullptr };

        auto removed = changes;
        removed.emplace ("VELMORA_DOCUMENTS_DIR", nullptr);

        std::vector<std::string> added;

        for (auto& [name, value] : removed)
            if (value != nullptr)
                added.push_back (name + "=" + value);

        std::vector<char*> environment;

        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const auto* equals = std::strchr (*variable, '=');

            if (equals == nullptr || removed.count (std::string (*variable, (size_t) (equals - *variable))) == 0)
                environment.push_back (*variable);
        }

        for (auto& variable : added)
            environment.push_back (variable.data());

        environment.push_back (nullptr);

        pid_t child = 0;

        if (posix_spawn (&child, self.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
            return -1;

        int status = 0;

        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return -1;

        return status;
    }
}

