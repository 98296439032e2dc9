// Preparation, oversampling and latency.
#include "PluginProcessor.h"

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Files are read first: a block that arrives meanwhile must not wait on the disk.
    refreshDefaultHighPassPosition();

    // The preset bar prepares from the message thread while the host may be
    // running blocks; holding the callback lock keeps the two apart.
    {
        const juce::ScopedLock sl (getCallbackLock());
        prepareAll (sampleRate, maximumBlockSize);
    }

    startTimer (8, 50);

    // The host hears of a new latency only now that the lock is free: it may
    // act on the news at once and wait for its audio thread, which waits for
    // the lock. Elsewhere than on the message thread the meter timer tells it,
    // so the latency is only ever touched from one thread at a time.
    if (meterTimerCannotRun())
        reportPendingLatency();
}

void PluginProcessor::prepareAll (double sampleRate, int maximumBlockSize)
{
    ExclusiveScope exclusive (*this);

    const auto rateChanged = sampleRate != preparedSampleRate.load();
    preparedSampleRate = sampleRate;
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    preparedChannelCount = getMainBusNumInputChannels();

    const auto spec = preparationSpec();

    allocateBlockBuffers (preparedChannelCount, (int) spec.maximumBlockSize);

    prepareBands (spec);

    const auto voicingMinimum = parameterMirror.voicingMin.load();

    inputStage.prepare (spec, voicingMinimum);
    inputStage.split.setAmount (0.0005f);
    inputStage.setCutoff (25.0f);

    parallelStage.prepare (spec, voicingMinimum);
    parallelStage.split.setAmount (parallelStage.parallelDrive);
    parallelStage.setCutoff (25.0f);

    lowPassFilter->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPassFilter->prepare (spec);
    lowPassFilter->reset();
    updateLowPass (0.0f);

    highPassFilter->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPassFilter->prepare (spec);
    highPassFilter->reset();
    updateHighPass (0.0f);

    txemuType.store (0.0f);
    txemu.store (0.0f);
    txtrSection.mode = 5;
    txhpSection.mode = 1;
    txtrSection.prepare (spec);
    txhpSection.prepare (spec);

    // After a change of rate the Hammer section starts as in a new instance,
    // its gain fading in from silence, so the audio that follows sounds as it
    // does when a new instance starts. The shelves glide on at their gains: a
    // fade from flat would play a cut louder than it is set.
    if (rateChanged)
    {
        txtrSection.restartGain();
        txhpSection.restartGain();
    }

    parameterChanged (kv_q735_txemutype_sldr, txemuType.load());
    parameterChanged (kv_q735_txemu_sldr, txemu.load());
    txtrSection.useRamp = true;
    txhpSection.useRamp = true;

    driveRamp.reset (sampleRate, (double) 0.001f);
    shortBlockSamples = 0;

    // The drift draws afresh at the first block, as in a new instance; the
    // clock of processed audio starts again with it.
    audioClockMs = 0.0;
    tremorDriftTime = highPassDriftTime = lowPassDriftTime = subsonicDriftTime = longAgoMs;

    prepareSaturation();

    lowShelfSection.mode = 2;
    highShelfSection.mode = 3;
    lowShelfSection.prepare (spec);
    highShelfSection.prepare (spec);
    lowShelfSection.useRamp = true;
    highShelfSection.useRamp = true;

    resetMeters();

    prepareDelayAndOversampling (spec);

    mixStage->prepare (spec);

    // The audio that follows starts afresh: the Hammer section restarts at its
    // first block as after a stop, from the drive of that moment.
    markChainStopped();

    // Everything is re-applied below, so nothing that was waiting is still needed.
    pendingParameters.store (0);

    for (auto& id : parameterIds)
        if (auto* value = parameterTree.getRawParameterValue (id))
            parameterChanged (id, value->load());

    // The audio after a preparation starts at the settings just applied
    // rather than gliding to them from the ones before.
    driveRamp.setCurrentAndTargetValue (driveRamp.getTargetValue());
    mixStage->skipGlide();
}

void PluginProcessor::allocateBlockBuffers (int channels, int maximumBlockSize)
{
    // Room for two channels at least, so a host that hands over a stereo
    // buffer on a mono bus still finds the buffers sized.
    const auto allocated = juce::jmax (2, channels);

    for (auto* buffer : { &entryBuffer, &bypassBuffer, &workBuffer, &dryBuffer })
    {
        buffer->setSize (allocated, maximumBlockSize);
        buffer->clear();
    }
}

void PluginProcessor::prepareBands (const juce::dsp::ProcessSpec& spec)
{
    tremorFilter.prepare (spec);

    for (auto* band : { &bandLB, &bandLMB, &bandMHB, &bandHB })
        band->prepare (spec);

    nyquistLowPass.prepare (spec);
    nyquistLowPass.setQ (0.728f);

    const auto rate = (int) spec.sampleRate;

    if (rate == 88200)
        nyquistLowPass.setFrequency (41751.66f);
    else if (rate == 96000)
        nyquistLowPass.setFrequency (44874.35f);
    else if (rate > 96000)
        nyquistLowPass.setFrequency (47251.367f);
    else if (rate > 48000)
        nyquistLowPass.setFrequency ((float) (41751.66 * spec.sampleRate / 88200.0));

    subsonicHighPass.prepare (spec);
    subsonicHighPass.setQ ((float) subsonicQ);
    subsonicHighPass.setFrequency ((float) subsonicFrequency);
}

juce::dsp::ProcessSpec PluginProcessor::preparationSpec() const noexcept
{
    return { preparedSampleRate.load(), (juce::uint32) preparedBlockSize.load(), (juce::uint32) preparedChannelCount };
}

void PluginProcessor::prepareSaturation()
{
    const auto spec = preparationSpec();

    saturatorPair.prepare (spec);
    saturatorPair.unitA->setAmount (0.023f);
    saturatorPair.unitB->setAmount (0.023f);

    hammerStage.prepare (spec);
    hammerStage.setDrive (0.019f, 0.023f, 0.023f);

    sampleSaturator->prepare (spec);
    sampleSaturator->setShaper (1);
    sampleSaturator->setCutoff (11.0f);
}

void PluginProcessor::createOversamplers()
{
    mixDryDelay = std::make_unique<SmoothedDelayLine> (500);
    bypassDelay = std::make_unique<SmoothedDelayLine> (500);

    const auto channels = (size_t) juce::jmax (1, getMainBusNumInputChannels());

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i] = std::make_unique<HalfBandOversampler> (channels, i);
        oversamplers[i]->reset();
    }
}

void PluginProcessor::prepareDelayAndOversampling (const juce::dsp::ProcessSpec& spec)
{
    mixDryDelay->prepare (spec);
    bypassDelay->prepare (spec);

    auto longestLatency = 0;

    for (auto& oversampler : oversamplers)
    {
        oversampler->numChannels = (size_t) juce::jmax (1, getMainBusNumInputChannels());
        oversampler->initProcessing (spec.maximumBlockSize);
        oversampler->reset();
        longestLatency = juce::jmax (longestLatency, (int) oversampler->getLatencyInSamples());
    }

    // The drive comes off after the saturation as late as the oversampling delays it.
    postGainRamp->prepare ((int) spec.maximumBlockSize, longestLatency);

    updateOversamplingAndLatency();
}

void PluginProcessor::updateOversamplingAndLatency()
{
    const auto rate = preparedSampleRate.load();
    const bool oversampling = parameterMirror.os.load() != 0.0f;
    const bool hammerOn = parameterMirror.hammeractv.load() != 0.0f;

    int index = 0;

    if (oversampling && rate < 88200.0)
        index = 2;
    else if (oversampling && rate <= 96000.0)
        index = 1;

    oversamplingIndex.store (index);

    const auto latency = oversampling && rate <= 96000.0 && hammerOn ? oversamplingLatency() : 0;

    mixDryDelay->setDelay (latency, -1);
    bypassDelay->setDelay (latency, -1);

    pendingLatency.store (latency);
}
