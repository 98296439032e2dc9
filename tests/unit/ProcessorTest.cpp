/*
 * Checks the processor's fixed answers: which bus layouts it accepts, the format name it reports
 * for each wrapper type, its constant queries, and its state right after construction before any
 * preparation. Each test builds its own processor, and the format test sets the wrapper type
 * before every construction and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"

namespace
{
    // Builds a layout of one input bus and one output bus, the only shape these cases ask about.
    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
}

TEST (Processor, SupportsMonoAndStereoWithEqualInputAndOutput)
{
    PluginProcessor processor;
    using Set = juce::AudioChannelSet;

    struct LayoutCase { Set in, out; bool supported; };
    // Only equal mono or stereo pairs are expected to pass; mismatched, disabled, surround and
    // quadraphonic sets are all rejected.
    const LayoutCase cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    // The streamed descriptions name the pair that failed, such as "Mono -> Stereo".
    for (auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, NamesTheFormatOfItsWrapper)
{
    using P = juce::AudioProcessor;

    struct FormatCase { P::WrapperType type; const char* name; };
    const FormatCase cases[] = {
        { P::wrapperType_Undefined, "Undefined" }, { P::wrapperType_VST3, "VST3" },
        { P::wrapperType_AAX, "AAX" }, { P::wrapperType_AudioUnit, "AU" },
        { P::wrapperType_AudioUnitv3, "AUv3" }, { P::wrapperType_Standalone, "Standalone" },
        { P::wrapperType_LV2, "LV2" },
    };

    for (auto& c : cases)
    {
        // The wrapper type is static and applies to the next processor constructed, so it has to
        // be set before the construction below.
        P::setTypeOfNextNewPlugin (c.type);
        PluginProcessor processor;
        EXPECT_EQ (processor.formatName, c.name);
        EXPECT_EQ (processor.osName, juce::SystemStats::getOperatingSystemName());
    }

    // Restores Undefined so that processors constructed later in the same run do not take on LV2.
    P::setTypeOfNextNewPlugin (P::wrapperType_Undefined);
}

TEST (Processor, TrivialAnswers)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Q735 Velmora");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Q735 Velmora");
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The parameter reported to hosts as bypass must be the same object the tree holds under that
    // identifier.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameterTree.getParameter ("kv_q735_bypass_btn"));
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

TEST (Processor, ConstructionState)
{
    PluginProcessor processor;

    // Before prepareToPlay the processor already holds 44100 Hz, 512 samples and 2 channels.
    EXPECT_EQ (processor.preparedSampleRate, 44100.0);
    EXPECT_EQ (processor.preparedBlockSize, 512);
    EXPECT_EQ (processor.preparedChannelCount, 2);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.activeStateSlot, 0);
    EXPECT_EQ (processor.presetModified.load(), 0);

    for (int which : { 0, 1 })
    {
        EXPECT_FLOAT_EQ (processor.getRmsMeterLevel (which), -60.0f);
        EXPECT_FLOAT_EQ (processor.getPeakMeterLevel (which), -60.0f);
    }

    // Meter 2 starts at -100 dB RMS, while its peak starts at -60 dB like meters 0 and 1.
    EXPECT_FLOAT_EQ (processor.getRmsMeterLevel (2), -100.0f);
    EXPECT_FLOAT_EQ (processor.getPeakMeterLevel (2), -60.0f);

    // A newly constructed processor has every stage enabled.
    for (auto& id : processor.parameterIds)
        EXPECT_TRUE (processor.isStageEnabled (id)) << id;
}
