// The processing chain, in its fixed order.
#include "PluginProcessor.h"

namespace
{
    // Stage switches, each addressed by a parameter identifier.
    enum StageSwitch
    {
        // Each switch's value is its index into stageEnabled and into the ids table of
        // stageSwitchId, so the two lists must keep the same order; the 21 entries here pair with
        // the 21 there by position.
        mixStageSwitch, lowPassSwitch,
        hbFreqSwitch, hbStepFreqSwitch, hbGainSwitch,
        hmbFreqSwitch, hmbStepFreqSwitch, hmbGainSwitch,
        lmbFreqSwitch, lmbStepFreqSwitch, lmbGainSwitch,
        lbFreqSwitch, lbStepFreqSwitch, lbGainSwitch,
        highPassSwitch, lowShelfFreqSwitch, lowShelfGainSwitch,
        highShelfFreqSwitch, highShelfGainSwitch, tremorSwitch, voicingSwitch
    };

    // There is no bounds check, so index must lie in [0, numStageSwitches); the table holds
    // pointers to the identifier strings and is built once, on the first call.
    const juce::String& stageSwitchId (int index)
    {
        static const juce::String* const ids[] = {
            &kv_q735_mix_sldr, &kv_q735_lpf_btn,
            &kv_q735_eq4freq_sldr, &kv_q735_eq4stpfreq_sldr, &kv_q735_eq4gain_sldr,
            &kv_q735_eq3freq_sldr, &kv_q735_eq3stpfreq_sldr, &kv_q735_eq3gain_sldr,
            &kv_q735_eq2freq_sldr, &kv_q735_eq2stpfreq_sldr, &kv_q735_eq2gain_sldr,
            &kv_q735_eq1freq_sldr, &kv_q735_eq1stpfreq_sldr, &kv_q735_eq1gain_sldr,
            &kv_q735_hpf_sldr, &kv_q735_lsfreq_sldr, &kv_q735_lsfgain_sldr,
            &kv_q735_hsfreq_sldr, &kv_q735_lsgain_sldr, &kv_q735_trgain_btn, &kv_q735_voicing_sldr
        };

        return *ids[index];
    }

    // Linear search that ignores case; returns -1 for an identifier that names no switch.
    int findStageSwitch (const juce::String& id)
    {
        for (int i = 0; i < PluginProcessor::numStageSwitches; ++i)
            if (stageSwitchId (i).equalsIgnoreCase (id))
                return i;

        return -1;
    }
}

// An identifier that names no switch is ignored.
void PluginProcessor::setStageEnabled (const juce::String& id, int value)
{
    if (auto index = findStageSwitch (id); index >= 0)
        stageEnabled[(size_t) index].store (value);
}

bool PluginProcessor::isStageEnabled (const juce::String& id) const
{
    // An unknown identifier counts as enabled, so callers only see false for a known switch that
    // is turned off.
    const auto index = findStageSwitch (id);
    return index < 0 || stageOn (index);
}

void PluginProcessor::processChain (juce::AudioBuffer<double>& block)
{
    auto& m = parameterMirror;

    // The dry copy is taken before any stage runs, so it holds the untouched input until the mix
    // stage.
    workBuffer.makeCopyOf (block, true);
    dryBuffer.makeCopyOf (workBuffer, true);

    applyDrift();

    if (stageOn (tremorSwitch))
        tremorFilter.process (workBuffer);

    if (stageOn (voicingSwitch))
        inputStage.process (workBuffer);

    // A band is processed if any one of its three switches is on.
    const auto anyOn = [this] (int a, int b, int c) { return stageOn (a) || stageOn (b) || stageOn (c); };

    // The bands' filters run in one pass, in band order.
    BiquadFilter::Cascade bandFilters;

    // Bands are added lowest first and run together at the next process call; with no band on, the
    // cascade gets no filters.
    if (anyOn (lbFreqSwitch, lbStepFreqSwitch, lbGainSwitch))      bandLB.addFilters (audioClockMs, bandFilters);
    if (anyOn (lmbFreqSwitch, lmbStepFreqSwitch, lmbGainSwitch))   bandLMB.addFilters (audioClockMs, bandFilters);
    if (anyOn (hmbFreqSwitch, hmbStepFreqSwitch, hmbGainSwitch))   bandMHB.addFilters (audioClockMs, bandFilters);
    if (anyOn (hbFreqSwitch, hbStepFreqSwitch, hbGainSwitch))      bandHB.addFilters (audioClockMs, bandFilters);

    bandFilters.process (workBuffer);

    parallelStage.process (workBuffer);

    const auto lowShelfOn = isOn (m.lsactv) && stageOn (lowShelfFreqSwitch) && stageOn (lowShelfGainSwitch);
    const auto highShelfOn = isOn (m.hsactv) && stageOn (highShelfFreqSwitch) && stageOn (highShelfGainSwitch);

    // With both shelves on they run through processPair in one call; otherwise whichever is on
    // runs alone.
    if (lowShelfOn && highShelfOn)
        API5500<double>::processPair (lowShelfSection, highShelfSection, workBuffer);
    else if (lowShelfOn)
        lowShelfSection.process (workBuffer);
    else if (highShelfOn)
        highShelfSection.process (workBuffer);

    // hpfpos 0 puts the high pass here, before the Hammer; 1 puts it after the Hammer; any other
    // value runs neither position.
    if (m.hpfpos.load() == 0.0f)
        applyHighPassPosition (workBuffer);

    // Runs only when active, switched on and below the last entry of lpFrequencies; the last table
    // position skips the filter.
    if (isOn (m.lpactv) && m.lpf.load() < (float) (lpFrequencies.size() - 1) && stageOn (lowPassSwitch))
        lowPassFilter->process (workBuffer);

    if (preparedSampleRate > 48000.0)
        nyquistLowPass.process (workBuffer);

    const auto outputDb = m.outgain.load();
    // Decibels to linear: -6 dB gives 10^-0.3 ≈ 0.501, and 0 dB gives exactly 1, which skips the
    // multiply below; -100 dB and lower mute.
    const auto outputGain = outputDb > -100.0f ? std::pow (10.0f, 0.05f * outputDb) : 0.0f;

    if (outputGain != 1.0f && ! workBuffer.hasBeenCleared())
        workBuffer.applyGain ((double) outputGain);

    // The ramps need both the Hammer switch and the voicing switch; while stopped they only follow
    // their targets, and on the first block they run again, restartHammerSaturation sets them to
    // the current drive.
    const auto gainRampsRun = isOn (m.hammeractv) && stageOn (voicingSwitch);

    if (! gainRampsRun)
        skipGainRamps();
    else if (! gainRampsRanLastBlock)
        restartHammerSaturation();

    gainRampsRanLastBlock = gainRampsRun;

    const auto hammerOn = isOn (m.hammeractv);
    const auto oversampled = hammerOn && saturationRunsOversampled();

    // The three flags record the last block's state, so each restart runs only on the block where
    // its path turns on again.
    if (hammerOn && ! hammerRanLastBlock)
        restartHammerSections();

    if (oversampled && ! saturationRanOversampled)
        restartOversampledPath();

    hammerRanLastBlock = hammerOn;
    saturationRanOversampled = oversampled;

    if (hammerOn)
    {
        API5500<double>::processPair (txtrSection, txhpSection, workBuffer);

        if (gainRampsRun)
            preGainRamp->process (workBuffer);

        // The dry copy is delayed only on the oversampled path, where the saturation adds the
        // oversampler's latency.
        if (oversampled)
            mixDryDelay->process (dryBuffer);

        processSaturation (workBuffer, oversampled);

        // The drive comes off the signal as late as the saturation delayed it.
        if (gainRampsRun)
        {
            // The post ramp is delayed by the oversampler's latency in samples, or by 0 at the
            // host rate.
            postGainRamp->setDelay (oversampled ? oversamplingLatency() : 0);
            postGainRamp->process (workBuffer);
        }
    }

    if (m.hpfpos.load() == 1.0f)
        applyHighPassPosition (workBuffer);

    // The processed signal goes to the mix stage's wet buffer; with the mix switch on, the mix
    // writes into dryBuffer, otherwise it runs on workBuffer and the result is copied into
    // dryBuffer, so the block below always takes dryBuffer.
    mixStage->wetBuffer.makeCopyOf (workBuffer, true);

    if (stageOn (mixStageSwitch))
    {
        mixStage->process (dryBuffer);
    }
    else
    {
        mixStage->process (workBuffer);
        dryBuffer.makeCopyOf (workBuffer, true);
    }

    block.makeCopyOf (dryBuffer, true);

    // Inverts every channel when pol is on, after the mix.
    if (isOn (m.pol))
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (block.getWritePointer (channel), -1.0, block.getNumSamples());
}

void PluginProcessor::skipGainRamps() noexcept
{
    preGainRamp->followTarget();
    postGainRamp->followTarget();
    gainRampsRanLastBlock = false;
}

// Clearing all three flags makes the next running block restart the ramps, the Hammer sections and
// the oversampled path.
void PluginProcessor::markChainStopped() noexcept
{
    skipGainRamps();
    hammerRanLastBlock = false;
    saturationRanOversampled = false;
}

void PluginProcessor::restartHammerSaturation() noexcept
{
    // The ramps start from the current drive, not from a gain of long ago.
    preGainRamp->followTarget();
    postGainRamp->followTarget();

    // The saturators' DC blockers still hold what they settled to when the
    // gains around them were others; behind the post gain (up to +36 dB) the
    // difference would be a loud thump, so they start again from silence.
    for (auto* unit : { sampleSaturator.get(), saturatorPair.unitA.get(), saturatorPair.unitB.get(),
                        hammerStage.unitA.get(), hammerStage.unitB.get(), hammerStage.unitC.get(), hammerStage.unitD.get() })
        unit->resetDcBlockers();
}

void PluginProcessor::restartHammerSections() noexcept
{
    // The Hammer's filters still ring with what they held when it stopped.
    txtrSection.clearMemory();
    txhpSection.clearMemory();
}

void PluginProcessor::restartOversampledPath() noexcept
{
    // What the oversampler's filters and the dry signal's delay held when the
    // path last ran is old audio by now: it must not play again.
    oversamplers[(size_t) oversamplingIndex.load()]->reset();
    mixDryDelay->clear();
}

// Latency, in samples, of the oversampler selected by oversamplingIndex.
int PluginProcessor::oversamplingLatency() const noexcept
{
    return (int) oversamplers[(size_t) oversamplingIndex.load()]->getLatencyInSamples();
}

bool PluginProcessor::saturationRunsOversampled() const noexcept
{
    // Above 96 kHz the saturation runs at the host rate even with oversampling on.
    return isOn (parameterMirror.os) && preparedSampleRate <= 96000.0;
}

void PluginProcessor::processSaturation (juce::AudioBuffer<double>& buffer, bool oversampled) noexcept
{
    if (oversampled)
        processOversampled (buffer);
    else
        saturate (buffer);
}

void PluginProcessor::saturate (juce::AudioBuffer<double>& buffer) noexcept
{
    sampleSaturator->processBlock (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    saturatorPair.process (buffer);
    hammerStage.process (buffer);
}

void PluginProcessor::processOversampled (juce::AudioBuffer<double>& buffer)
{
    auto& oversampler = *oversamplers[(size_t) oversamplingIndex.load()];

    juce::dsp::AudioBlock<double> block (buffer);
    auto upsampled = oversampler.processSamplesUp (block);

    double* channels[2] = {};
    const auto numChannels = juce::jmin ((int) upsampled.getNumChannels(), 2);

    for (int channel = 0; channel < numChannels; ++channel)
        channels[channel] = upsampled.getChannelPointer ((size_t) channel);

    // At most two channels are saturated; this AudioBuffer refers to the upsampled data without
    // copying, so saturate works in place and the down pass writes the result back into buffer.
    juce::AudioBuffer<double> upsampledBuffer (channels, numChannels, (int) upsampled.getNumSamples());
    saturate (upsampledBuffer);

    oversampler.processSamplesDown (block);
}

void PluginProcessor::applyHighPassPosition (juce::AudioBuffer<double>& buffer)
{
    auto& m = parameterMirror;

    if (isOn (m.hpactv) && m.hpf.load() != 0.0f && stageOn (highPassSwitch))
        applyHighPass (buffer);

    // The subsonic high pass runs whenever this position is applied, whatever the high-pass
    // switches say.
    subsonicHighPass.process (buffer);
}

void PluginProcessor::applyHighPass (juce::AudioBuffer<double>& buffer)
{
    highPassFilter->process (buffer);
}

namespace
{
    // Keeps a state-variable design below the Nyquist frequency at any rate.
    double limitedCutoff (double frequency, double sampleRate)
    {
        // The limit is 0.476 of the rate: at 48 kHz the cutoff tops out at 22848 Hz, below the
        // 24000 Hz Nyquist frequency.
        return juce::jlimit (0.0, 0.476 * sampleRate, frequency);
    }

    template <typename Table>
    int tableIndex (const Table& table, float value)
    {
        // Truncates and clamps: 3.7 gives 3, a negative value gives 0, and anything past the end
        // gives the last index.
        return juce::jlimit (0, table.size() - 1, (int) value);
    }
}

void PluginProcessor::updateHighPass (float drift)
{
    const auto i = tableIndex (hpFrequencies, parameterMirror.hpf.load());
    highPassFilter->setCutoffFrequency (limitedCutoff (hpFrequencies[i], preparedSampleRate));
    // The table's Q is scaled by 1 + drift, so a drift of 0.02 raises it by 2%.
    highPassFilter->setResonance ((double) ((1.0f + drift) * hpQs[i]));
}

void PluginProcessor::updateLowPass (float drift)
{
    const auto i = tableIndex (lpFrequencies, parameterMirror.lpf.load());
    lowPassFilter->setCutoffFrequency (limitedCutoff (lpFrequencies[i], preparedSampleRate));
    lowPassFilter->setResonance ((double) ((1.0f + drift) * lpQs[i]));
}
