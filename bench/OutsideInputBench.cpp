// Large outside input: how long a host waits for a restore, or for a new
// instance, when a state or a preset file is far larger than our own, and for
// a save of the plug-in's own state or of one it took at the bounds.
//
//   velmora_bench --benchmark_filter='restoreState|restoreOwnState|constructWithPreset|defaultPresetValue|writeOwnState|writeReducedState'
//
// shape: 0 one element with n attributes, 1 a root with n small entries (64
// attributes and 9998 entries are the most that are read),
// 2 a root left open after n MiB of white space (it never parses, so the
// upkeep never rewrites it), 3 a text of n KB whose one value is written as
// character references ("&#65;"), 4 a text of n KB whose one value is CJK
// characters (three bytes each); 1048 KB is just within 1 MiB; 5 a text of n KB
// of entries whose attributes all have names of their own.
#include <benchmark/benchmark.h>

#include "core/Constants.h"
#include "core/PluginProcessor.h"
#include "platform/Documents.h"
#include "tests/unit/PresetFileSupport.h"

#include <cstdlib>
#include <string>

namespace
{
    using TestSupport::blobOfText;

    juce::MemoryBlock largeBlob (int shape, int n)
    {
        if (shape == 2)
            return blobOfText ("<Q735>" + std::string ((size_t) n * 1024 * 1024, ' '));

        if (shape == 3 || shape == 4)
        {
            const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735><EXTRA id=\"e\" value=\"";
            const std::string end = "\"/></Q735>";
            const std::string unit = shape == 3 ? "&#65;" : "\xe4\xb8\xad";
            std::string text = start;

            while (text.size() + unit.size() + end.size() <= (size_t) n * 1000)
                text += unit;

            return blobOfText (text + end);
        }

        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735>";

        if (shape == 5)
        {
            // Entries of 64 attributes, each attribute named once in the whole text.
            for (int i = 0; text.size() < (size_t) n * 1000 - 1000; ++i)
            {
                text += "<EXTRA";

                for (int a = 0; a < 64; ++a)
                    text += " a" + std::to_string (i * 64 + a) + "=\"1\"";

                text += "/>";
            }
        }
        else if (shape == 0)
        {
            text += "<EXTRA";

            for (int i = 0; i < n; ++i)
                text += " a" + std::to_string (i) + "=\"1\"";

            text += "/>";
        }
        else
        {
            for (int i = 0; i < n; ++i)
                text += "<EXTRA id=\"e\" value=\"1\"/>";
        }

        return blobOfText (text + "</Q735>");
    }

    // A documents folder of its own for the time of one benchmark.
    struct TemporaryDocuments
    {
        TemporaryDocuments()
        {
            if (auto* value = std::getenv (Platform::documentsFolderVariable))
                previous = value;

            folder.getChildFile ("Korvane/" + productFolderName + "/Presets").createDirectory();
            setenv (Platform::documentsFolderVariable, folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryDocuments()
        {
            if (previous.isNotEmpty())
                setenv (Platform::documentsFolderVariable, previous.toRawUTF8(), 1);
            else
                unsetenv (Platform::documentsFolderVariable);

            folder.deleteRecursively();
        }

        juce::File presets() const   { return folder.getChildFile ("Korvane/" + productFolderName + "/Presets"); }

        const juce::File folder = juce::File::createTempFile ("velmora-bench");
        juce::String previous;
    };
}

// A host restores a large state.
static void restoreState (benchmark::State& state)
{
    TemporaryDocuments documents;
    PluginProcessor processor;
    const auto blob = largeBlob ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

    state.counters["bytes"] = (double) blob.getSize();
}

BENCHMARK (restoreState)->ArgNames ({ "shape", "n" })
    ->Args ({ 0, 64 })->Args ({ 0, 1000 })->Args ({ 0, 8000 })->Args ({ 1, 9998 })->Args ({ 1, 300000 })
    ->Args ({ 3, 300 })->Args ({ 3, 1048 })->Args ({ 4, 390 })->Args ({ 5, 1048 })
    ->Unit (benchmark::kMillisecond);

// A host restores the state the plug-in gave it after it took a large one:
// the framework's writer stores every character beyond ASCII as a reference.
static void restoreOwnState (benchmark::State& state)
{
    TemporaryDocuments documents;
    PluginProcessor processor;
    const auto taken = largeBlob ((int) state.range (0), (int) state.range (1));
    processor.setStateInformation (taken.getData(), (int) taken.getSize());

    juce::MemoryBlock own;
    processor.getStateInformation (own);

    for (auto _ : state)
        processor.setStateInformation (own.getData(), (int) own.getSize());

    state.counters["bytes"] = (double) own.getSize();
}

BENCHMARK (restoreOwnState)->ArgNames ({ "shape", "n" })->Args ({ 4, 390 })->Unit (benchmark::kMillisecond);

// A new instance starts with a large file in the preset folder.
static void constructWithPreset (benchmark::State& state)
{
    TemporaryDocuments documents;
    const auto blob = largeBlob ((int) state.range (0), (int) state.range (1));
    const auto name = state.range (2) != 0 ? "Default" : "Large";
    documents.presets().getChildFile (name + presetExtension).replaceWithData (blob.getData(), blob.getSize());

    for (auto _ : state)
        PluginProcessor processor;

    state.counters["bytes"] = (double) blob.getSize();
}

BENCHMARK (constructWithPreset)->ArgNames ({ "shape", "n", "default" })
    ->Args ({ 0, 1000, 0 })->Args ({ 0, 8000, 0 })->Args ({ 1, 300000, 0 })->Args ({ 2, 50, 0 })->Args ({ 2, 50, 1 })
    ->Unit (benchmark::kMillisecond);

// What the editor asks of the "Default" preset twice a second.
static void defaultPresetValue (benchmark::State& state)
{
    TemporaryDocuments documents;
    PluginProcessor processor;
    const auto blob = largeBlob (2, (int) state.range (0));
    documents.presets().getChildFile ("Default" + presetExtension).replaceWithData (blob.getData(), blob.getSize());

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getDefaultPresetValue (labelModeKey, extraTag));
}

BENCHMARK (defaultPresetValue)->ArgNames ({ "MiB" })->Arg (0)->Arg (50)->Unit (benchmark::kMillisecond);

// A host saves the plug-in's own state (about 5 KB), as it does on every save.
static void writeOwnState (benchmark::State& state)
{
    TemporaryDocuments documents;
    PluginProcessor processor;

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getData());
    }
}

BENCHMARK (writeOwnState)->Unit (benchmark::kMicrosecond);

// A host saves a state that the plug-in took at the bounds and that no longer
// fits in them once its own entries are added, so it is written reduced.
static void writeReducedState (benchmark::State& state)
{
    TemporaryDocuments documents;
    PluginProcessor processor;
    const auto taken = largeBlob ((int) state.range (0), (int) state.range (1));
    processor.setStateInformation (taken.getData(), (int) taken.getSize());

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getData());
    }
}

BENCHMARK (writeReducedState)->ArgNames ({ "shape", "n" })->Args ({ 1, 9998 })->Args ({ 3, 1048 })->Args ({ 4, 1048 })
    ->Unit (benchmark::kMillisecond);
