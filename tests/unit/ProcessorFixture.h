// A prepared processor with drift made reproducible, for tests that run blocks.
#pragma once

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "dsp/DriftSource.h"
#include "TestSupport.h"

class ProcessorFixture : public ::testing::Test
{
protected:
    // Each set-up gets a documents folder of its own, so presets that one test
    // writes never reach another.
    void SetUp() override
    {
        static const juce::File runFolder = TestSupport::documentsFolder();

        processor.reset();
        const auto folder = runFolder.getNonexistentChildFile ("case", "", false);
        folder.createDirectory();
        caseFolders.add (folder);
        setenv (Platform::documentsFolderVariable, folder.getFullPathName().toRawUTF8(), 1);

        DriftSource::seed (12345);
        DriftSource::useManualClock (1000000);
        processor = std::make_unique<PluginProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        DriftSource::useSystemClock();

        if (! caseFolders.isEmpty())
            setenv (Platform::documentsFolderVariable, caseFolders.getFirst().getParentDirectory().getFullPathName().toRawUTF8(), 1);

        for (auto& folder : caseFolders)
            folder.deleteRecursively();
    }

    juce::Array<juce::File> caseFolders;

    void prepare (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Sets a parameter as a host or a control would, in its own range.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->parameterTree.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A parameter's value as the processor holds it, in its own range.
    float parameter (const juce::String& id) const
    {
        return processor->parameterTree.getRawParameterValue (id)->load();
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        // The wall clock, which the meters' hold reads, keeps pace with the audio.
        DriftSource::advanceManualClock ((juce::uint32) (1000.0 * buffer.getNumSamples() / processor->preparedSampleRate));
    }

    // Runs a long signal through in blocks of the given size and returns the output.
    juce::AudioBuffer<float> processInBlocks (const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (input);

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
            process (block);
        }

        return output;
    }

    // One tick of the processor's meter timer.
    void tickMeters()
    {
        processor->timerCallback (8);
    }

    std::unique_ptr<PluginProcessor> processor;
};

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
