/*
 * Runs the plugin's audio path and housekeeping around a chain of DSP objects. Construction builds
 * the stages, registers the processor as listener for every parameter id, and loads the startup
 * preset. It then prepares everything for 44100 Hz so that audio can run before the host prepares.
 * Each host block first applies pending parameter changes and moves the drive ramp, then runs in
 * chunks of the prepared size: samples are converted to double, sent through bypass delay, meters
 * and chain, and written back. Two timers handle the preset's modified mark (id 0) and the meters,
 * latency and high-pass refreshes (id 8).
 */
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "../editor/PluginEditor.h"

#include <cmath>

namespace
{
    // Only the sample rate and block size of this spec are read, by prepareAll in the constructor.
    const juce::dsp::ProcessSpec constructionSpec { 44100.0, 512, 2 };
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetFolder (PresetFiles::getPresetFolder()),
      parameterTree (*this, &undoManager, juce::Identifier (stateTreeType), createParameterLayout())
{
    ExclusiveScope exclusive (*this);

    preGainRamp = std::make_unique<GainRamp>();
    postGainRamp = std::make_unique<GainRamp>();
    sampleSaturator = P_939::create (&dspContext);
    highPassFilter = std::make_unique<StateVariableFilter>();
    lowPassFilter = std::make_unique<StateVariableFilter>();

    mixStage = std::make_unique<MixStage>();

    // Every stage starts enabled.
    for (auto& stage : stageEnabled)
        stage.store (1);

    updateHostInfo();
    createOversamplers();

    for (auto& id : parameterIds)
        parameterTree.addParameterListener (id, this);

    // The startup preset is loaded before the default high-pass position is read and before
    // prepareAll re-applies the parameters, so all three see the preset's values.
    loadStartupPreset();
    refreshDefaultHighPassPosition();

    // Size every buffer and object for the construction settings, so that a
    // block arriving before the host prepares runs at 44100 Hz as assumed.
    // This also resets the meters and re-applies every parameter with the
    // high-pass position just read from the "Default" preset.
    prepareAll (constructionSpec.sampleRate, (int) constructionSpec.maximumBlockSize);
    reportPendingLatency();
    // Set last, after preparing and reporting latency.
    constructed = true;
}

PluginProcessor::~PluginProcessor()
{
    // Both timer ids that timerCallback handles are stopped here.
    stopTimer (0);
    stopTimer (8);
}

//==============================================================================
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input must equal output, so mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return parameterTree.getParameter (kv_q735_bypass_btn);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::updateHostInfo()
{
    static const char* const names[] = { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2" };
    const auto index = (int) wrapperType;

    // An index outside the table gives an empty format name rather than reading past it.
    formatName = juce::isPositiveAndBelow (index, (int) std::size (names)) ? juce::String (names[index]) : juce::String();
    osName = juce::SystemStats::getOperatingSystemName();
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    ExclusiveScope exclusive (*this);

    applyPendingParameters();

    const auto numSamples = buffer.getNumSamples();

    // The drive glides a fiftieth of the block's length in steps per block.
    // Blocks too short for a whole step add up, so that they glide as long as
    // longer blocks do (about 50 ms) instead of never reaching the target.
    auto steps = (int) ((float) numSamples * 0.02f);

    if (steps == 0 && numSamples > 0)
    {
        shortBlockSamples += numSamples;
        steps = shortBlockSamples / 50;
        shortBlockSamples %= 50;
    }

    driveRamp.skip (steps);

    const auto drive = driveRamp.getCurrentValue();
    // A drive of 6 dB gives a pre gain of about 1.995 and a post gain of about 0.501, the inverse.
    // At -100 dB or below, a gain is set to zero.
    preGainRamp->setTarget (drive > -100.0 ? std::pow (10.0, drive / 20.0) : 0.0);
    postGainRamp->setTarget (-drive > -100.0 ? std::pow (10.0, -drive / 20.0) : 0.0);

    // The ramps are still retargeted for an empty block; only the audio work and chunking are
    // skipped.
    if (numSamples < 1)
    {
        meterResetRequested.store (true);
        return;
    }

    // Longer blocks than prepared run in pieces of the prepared size.
    const auto chunkSize = preparedBlockSize.load();

    // 1200 samples with a prepared size of 512 run as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += chunkSize)
        processHostChunk (buffer, start, juce::jmin (chunkSize, numSamples - start));
}

void PluginProcessor::processHostChunk (juce::AudioBuffer<float>& hostBuffer, int startSample, int numSamples)
{
    // Channels beyond those prepared pass through untouched.
    const auto channels = juce::jmin (hostBuffer.getNumChannels(), preparedChannelCount);

    // The last argument avoids reallocating, so a chunk no larger than the prepared size reuses
    // the existing storage.
    entryBuffer.setSize (channels, numSamples, false, false, true);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* in = hostBuffer.getReadPointer (channel, startSample);
        auto* out = entryBuffer.getWritePointer (channel);

        // A non-finite sample would stay in the filters' memory for good.
        for (int i = 0; i < numSamples; ++i)
            out[i] = std::isfinite (in[i]) ? (double) in[i] : 0.0;
    }

    processDouble (entryBuffer);

    // The schedules saw the chunk's start; the clock moves on by its duration.
    audioClockMs += 1000.0 * numSamples / preparedSampleRate;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* in = entryBuffer.getReadPointer (channel);
        auto* out = hostBuffer.getWritePointer (channel, startSample);

        for (int i = 0; i < numSamples; ++i)
            out[i] = (float) in[i];
    }
}

void PluginProcessor::processDouble (juce::AudioBuffer<double>& block)
{
    // The bypass copy is delayed on every chunk, bypassed or not, so the delay line already holds
    // recent audio when bypass turns on.
    bypassBuffer.makeCopyOf (block, true);
    bypassDelay->process (bypassBuffer);

    if (parameterMirror.bypass.load() != 0.0f)
    {
        markChainStopped();
        block.makeCopyOf (bypassBuffer, true);
        return;
    }

    // The meters read the block before the chain runs, then again after it.
    measureRmsLevels (block);
    updatePeakHoldMeter (0, block, 0, 1);
    updatePeakHoldMeter (4, block, 0, 0);
    updateFastMeter (8, block, 0);
    updateInputMeters (block);

    processChain (block);

    measureRmsLevels (block);
    updateOutputMeters (block);
}

//==============================================================================
void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == 0)
    {
        // The exchange clears the flag, so each modification sets the tree value once per timer
        // tick at most.
        if (presetModified.exchange (0) == 1)
            setTreeValue (1, redDotStateKey, extraTag);
    }
    else if (timerID == 8)
    {
        advanceMeters();
        reportPendingLatency();
        refreshDefaultHighPassPositionIfRewritten();

        if (sectionTimersToRestart.load())
            restartSectionTimers();
    }
}

void PluginProcessor::startPresetModifiedTimer()
{
    presetTimerActive.store (true);
    // The check repeats every 1000 ms until stopPresetModifiedTimer is called.
    startTimer (0, 1000);
}

void PluginProcessor::stopPresetModifiedTimer()
{
    presetTimerActive.store (false);
    stopTimer (0);
}

void PluginProcessor::reportPendingLatency()
{
    // -1 marks that nothing is pending, and exchanging it in means each latency is reported at
    // most once. A value equal to the current latency is not sent again.
    const auto latency = pendingLatency.exchange (-1);

    if (latency >= 0 && latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
