// Input and output level meters.
#include "PluginProcessor.h"
#include "../dsp/DriftSource.h"

namespace
{
    float toDecibels (double x)
    {
        // Converts a linear level to dB with a floor of -100. For example, 0.5 gives about -6.02;
        // zero or negative input gives -100 without calling log10.
        return (float) (x > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (x)) : -100.0);
    }

    float rmsLevel (const juce::AudioBuffer<double>& block, int channel)
    {
        return toDecibels (block.getRMSLevel (channel, 0, block.getNumSamples()));
    }

    float peakLevel (const juce::AudioBuffer<double>& block, int channel)
    {
        // A cleared buffer holds only zeros, so its peak is the floor without a scan.
        if (block.hasBeenCleared())
            return -100.0f;

        const auto range = block.findMinMax (channel, 0, block.getNumSamples());
        return toDecibels (juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())));
    }

    // Meters 0..7 hold their peaks and 8..11 are fast RMS meters. Even numbers are channel 0 and
    // odd numbers channel 1, and all held meters of one channel share one hold timer.
    bool isHeldMeter (int meter) noexcept   { return meter < 8; }
    int meterChannel (int meter) noexcept   { return meter & 1; }

    // Ramp length per meter: 2 s for the held RMS meters 0..3, 4 s for the held peak meters 4..7,
    // and 0.4 s for the fast meters.
    double rampSeconds (int meter)
    {
        if (meter < 4)  return 2.0;
        if (meter < 8)  return 4.0;
        return (double) 0.4f;
    }

    constexpr juce::uint32 holdTimeMs = 1000;
}

//==============================================================================
// Audio thread

void PluginProcessor::publishMeterLevel (int meter, float level) noexcept
{
    auto& input = meterInputs[(size_t) meter];
    auto highest = input.highestLevel.load();

    // Raises highestLevel only when level is higher. After a failed exchange,
    // compare_exchange_weak reloads highest, so the loop ends once the stored value is at least
    // level. The result is the highest level since the meter timer last took it, however many
    // blocks ran in between.
    while (level > highest && ! input.highestLevel.compare_exchange_weak (highest, level)) {}

    input.latestLevel.store (level);
    input.fresh.store (true);
}

void PluginProcessor::measureRmsLevels (const juce::AudioBuffer<double>& block) noexcept
{
    // Computed once per block and reused by the fast meters and the RMS-mode held meters; a
    // channel the block lacks reads -100.
    for (int channel = 0; channel < 2; ++channel)
        blockRmsLevels[channel] = channel < block.getNumChannels() ? rmsLevel (block, channel) : -100.0f;
}

void PluginProcessor::updateFastMeter (int meter, const juce::AudioBuffer<double>& block, int channel)
{
    // A channel beyond the inputs, beyond the block, or above 1 reads -100.
    const auto level = channel >= getTotalNumInputChannels() || channel >= block.getNumChannels() || channel > 1
                     ? -100.0f : blockRmsLevels[channel];
    publishMeterLevel (meter, level);
}

void PluginProcessor::updatePeakHoldMeter (int meter, const juce::AudioBuffer<double>& block, int channel, int mode)
{
    if (channel != 0 && channel != 1)
        return;

    float level = -100.0f;

    // A missing channel reads meterFloor; mode 1 takes the block's RMS, mode 0 its peak, and any
    // other mode -100.
    if (channel >= getMainBusNumInputChannels() || channel >= block.getNumChannels())
        level = meterFloor;
    else if (mode == 1)
        level = blockRmsLevels[channel];
    else if (mode == 0)
        level = peakLevel (block, channel);

    publishMeterLevel (meter, level);
}

void PluginProcessor::updateInputMeters (const juce::AudioBuffer<double>& block)
{
    const auto channels = getMainBusNumInputChannels();

    // Only channel-1 input meters are updated here: the held ones when there are two or more
    // inputs, the fast one only with exactly two.
    if (channels > 1)
    {
        updatePeakHoldMeter (1, block, 1, 1);
        updatePeakHoldMeter (5, block, 1, 0);
    }

    if (channels == 2)
        updateFastMeter (9, block, 1);
}

void PluginProcessor::updateOutputMeters (const juce::AudioBuffer<double>& block)
{
    const auto channels = getMainBusNumInputChannels();

    updateFastMeter (10, block, 0);

    if (channels == 2)
        updateFastMeter (11, block, 1);

    updatePeakHoldMeter (2, block, 0, 1);

    if (channels > 1)
        updatePeakHoldMeter (3, block, 1, 1);

    updatePeakHoldMeter (6, block, 0, 0);

    if (channels > 1)
        updatePeakHoldMeter (7, block, 1, 0);
}

//==============================================================================
// Message thread

void PluginProcessor::resetMeters()
{
    meterSampleRate.store (preparedSampleRate);
    meterResetRequested.store (true);

    // The smoothed levels belong to the meter timer; from a thread where that
    // timer may run meanwhile, the reset waits for the timer's next tick.
    if (meterTimerCannotRun())
        applyMeterReset();
}

bool PluginProcessor::meterTimerCannotRun() const
{
    // No timer runs before the constructor has finished, nor beside the
    // message thread's own code. Hosts may prepare from other threads, even
    // from their audio thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return ! constructed || messageManager == nullptr || messageManager->isThisTheMessageThread();
}

void PluginProcessor::applyMeterReset()
{
    // Cleared first, so a request made while this reset runs triggers another reset on the next
    // tick.
    meterResetRequested.store (false);
    const auto rate = meterSampleRate.load();

    for (int meter = 0; meter < numMeters; ++meter)
    {
        auto& level = meterLevels[(size_t) meter];
        // Sets each ramp length from the stored rate and drops every meter to meterFloor.
        // highestLevel returns to noLevel so that earlier maxima do not reappear.
        level.reset (rate, rampSeconds (meter));
        level.setCurrentAndTargetValue ((double) meterFloor);

        auto& input = meterInputs[(size_t) meter];
        input.fresh.store (false);
        input.highestLevel.store (MeterInput::noLevel);
    }
}

void PluginProcessor::advanceMeters()
{
    if (meterResetRequested.load())
        applyMeterReset();

    const auto now = driftMillisecondCounter();

    // A channel's hold expires once it has started and 1000 ms have passed since its last new
    // maximum.
    for (int channel = 0; channel < 2; ++channel)
        peakHoldExpired[channel] = holdStarted[channel] && now - lastHoldMaximumMs[channel] >= holdTimeMs ? 1 : 0;

    // The order in which a block updates them, so a shared hold behaves alike.
    static constexpr int order[] = { 0, 4, 8, 1, 5, 9, 10, 11, 2, 3, 6, 7 };

    for (auto meter : order)
    {
        auto& input = meterInputs[(size_t) meter];

        if (! input.fresh.exchange (false))
            continue;

        const auto latest = (double) input.latestLevel.load();
        auto highest = (double) input.highestLevel.exchange (MeterInput::noLevel);

        // noLevel means no block has published a level since the last tick, so the latest level
        // stands in.
        if (highest <= (double) MeterInput::noLevel)
            highest = latest;

        auto& value = meterLevels[(size_t) meter];

        if (isHeldMeter (meter))
        {
            const auto channel = meterChannel (meter);

            // A new maximum jumps the meter up and restarts its channel's hold for every held
            // meter of that channel. After expiry, the meter ramps down to meterFloor over its
            // ramp time.
            if (highest > value.getCurrentValue())
            {
                value.setCurrentAndTargetValue (highest);
                lastHoldMaximumMs[channel] = now;
                holdStarted[channel] = true;
                peakHoldExpired[channel] = 0;
            }
            else if (peakHoldExpired[channel] != 0)
            {
                value.setTargetValue ((double) meterFloor);
            }
        }
        else
        {
            // Fast meters rise at once and ramp down toward the latest block level.
            if (highest >= value.getCurrentValue())
                value.setCurrentAndTargetValue (highest);

            if (latest < value.getCurrentValue())
                value.setTargetValue (latest);
        }
    }

    // Advances every ramp by 0.1 s worth of samples. At 48000 Hz that is 4800 steps, so a fast
    // meter with a 0.4 s ramp finishes a fall in four calls.
    const auto steps = (int) (float) (meterSampleRate.load() * (double) 0.1f);

    for (auto& value : meterLevels)
        value.skip (steps);
}

float PluginProcessor::meanMeterLevel (int first, int second, bool bothChannels) const
{
    const auto a = meterLevels[(size_t) first].getCurrentValue();
    // Averages the two meters in dB when both channels count; otherwise returns the first meter.
    return (float) (bothChannels ? (a + meterLevels[(size_t) second].getCurrentValue()) / 2.0 : a);
}

float PluginProcessor::getRmsMeterLevel (int which) const
{
    // Pair 8/9 is the input and 10/11 the output. Stereo here depends on the total input channels,
    // while the peak getter uses the main bus count.
    const bool stereo = getTotalNumInputChannels() > 1;

    if (which == 0)  return meanMeterLevel (8, 9, stereo);
    if (which == 1)  return meanMeterLevel (10, 11, stereo);
    return -100.0f;
}

float PluginProcessor::getPeakMeterLevel (int which) const
{
    const bool stereo = getMainBusNumInputChannels() > 1;

    // Pair 4/5 is the input and 6/7 the output; any other index reads meterFloor, where the RMS
    // getter returns -100.
    if (which == 0)  return meanMeterLevel (4, 5, stereo);
    if (which == 1)  return meanMeterLevel (6, 7, stereo);
    return meterFloor;
}
