/*
 * Builds processing stages out of P_939 units, each prepared with a shaper index, a shared cutoff
 * and an amount of 0. HammerStage runs two paths of two units each and adds their difference to
 * the input. The pairs run two units one after the other and then trim the level. InputStage runs
 * a DrivePair and then a SplitPair between matched gains; ParallelSaturationStage runs the same
 * two with a HammerStage between them on an attenuated copy and hands that copy back with the
 * block to addBuffers. prepare must come before the setters, because prepareUnits sets every
 * amount back to 0.
 */
#include "SaturationStages.h"
#include "BufferMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Runs one unit over every sample of every channel; channel j of the
    // array is the unit's channel firstChannel + j.
    void applyUnit (P_939& unit, double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept
    {
        unit.processBlock (channels, numChannels, numSamples, firstChannel);
    }

    // A gain with the framework's rules: 1 leaves the samples alone, 0 clears them.
    void applyGain (double* const* channels, int numChannels, int numSamples, double gain) noexcept
    {
        // Unity leaves the samples untouched, with no pass over them at all.
        if (gain == 1.0)
            return;

        for (int j = 0; j < numChannels; ++j)
        {
            if (gain == 0.0)
                juce::FloatVectorOperations::clear (channels[j], numSamples);
            else
                juce::FloatVectorOperations::multiply (channels[j], gain, numSamples);
        }
    }

    // A trim in dB as a linear gain, in single precision; -100 dB and below is silence.
    float trimGain (float decibels) noexcept
    {
        // -6 dB gives about 0.501.
        return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }

    // shapers are paired with units in the order they are listed.
    void prepareUnits (std::initializer_list<P_939*> units, std::initializer_list<int> shapers,
                       const juce::dsp::ProcessSpec& spec, float cutoff) noexcept
    {
        for (auto* unit : units)
            unit->prepare (spec);

        auto shaper = shapers.begin();

        for (auto* unit : units)
            unit->setShaper (*shaper++);

        for (auto* unit : units)
            unit->setCutoff (cutoff);

        for (auto* unit : units)
            unit->setAmount (0.0f);
    }

    // Shaper indices for setShaper.
    constexpr int cubic = 0, sine = 1;
}

//==============================================================================
HammerStage::HammerStage (DspContext* context)
    : rateSource (context),
      unitA (P_939::create (context)), unitB (P_939::create (context)),
      unitC (P_939::create (context)), unitD (P_939::create (context))
{
}

void HammerStage::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    prepareUnits ({ unitA.get(), unitB.get(), unitC.get(), unitD.get() }, { cubic, cubic, sine, sine }, spec, cutoff);
}

void HammerStage::setCutoff (float frequency) noexcept
{
    for (auto* unit : { unitA.get(), unitB.get(), unitC.get(), unitD.get() })
        unit->setCutoff (frequency);
}

void HammerStage::setDrive (float v, float ampA, float ampB) noexcept
{
    // A drive v lowers the level by 2.5 v dB: v = 1 gives about 0.750.
    const auto t = -(v * 2.5f);
    gain = t > -100.0f ? std::pow (10.0f, t * 0.05f) : 0.0f;

    unitA->setAmount (ampA);
    unitC->setAmount (ampB);

    // amp + 0.22 v
    unitB->setAmount (((ampA + 0.22f) - ampA) * (v * 150.0f) / 150.0f + ampA);
    unitD->setAmount (((ampB + 0.22f) - ampB) * (v * 150.0f) / 150.0f + ampB);
}

void HammerStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    processChannels (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), 0);
}

void HammerStage::processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept
{
    // Unit by unit over pieces of the block: every unit keeps separate memory
    // per channel, so this gives the same result as running the four units
    // sample by sample.
    const auto g = (double) gain;

    // Pieces of at most scratchChannels channels by scratchLength samples, each copied into both
    // path arrays.
    for (int first = 0; first < numChannels; first += scratchChannels)
    {
        const auto k = juce::jmin (scratchChannels, numChannels - first);

        for (int start = 0; start < numSamples; start += scratchLength)
        {
            const auto n = juce::jmin (scratchLength, numSamples - start);
            double* x[scratchChannels] = {};
            double* p[scratchChannels] = {};
            double* q[scratchChannels] = {};

            for (int j = 0; j < k; ++j)
            {
                x[j] = channels[first + j] + start;
                p[j] = pathB[j];
                q[j] = pathA[j];
                std::copy (x[j], x[j] + n, p[j]);
                std::copy (x[j], x[j] + n, q[j]);
            }

            // The units get the piece's true channel numbers, so each uses the memory of its own
            // channel.
            const auto channel = firstChannel + first;
            // One copy goes through B and then D, the other through A and then C.
            unitB->processBlock (p, k, n, channel);
            unitD->processBlock (p, k, n, channel);
            unitA->processBlock (q, k, n, channel);
            unitC->processBlock (q, k, n, channel);

            for (int j = 0; j < k; ++j)
                for (int i = 0; i < n; ++i)
                    x[j][i] = (p[j][i] - q[j][i] + x[j][i]) * g;
        }
    }
}

//==============================================================================
SaturatorPair::SaturatorPair (DspContext* context)
    : rateSource (context), unitA (P_939::create (context)), unitB (P_939::create (context))
{
}

void SaturatorPair::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    prepareUnits ({ unitA.get(), unitB.get() }, { sine, cubic }, spec, cutoff);
}

void SaturatorPair::setAmounts (float a, float b) noexcept
{
    // a sets unitB and b sets unitA; process runs unitB first.
    unitA->setAmount (b);
    unitB->setAmount (a);
}

void SaturatorPair::process (juce::AudioBuffer<double>& buffer) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // unitB runs before unitA, then the output trim.
    applyUnit (*unitB, channels, numChannels, numSamples, 0);
    applyUnit (*unitA, channels, numChannels, numSamples, 0);
    applyGain (channels, numChannels, numSamples, (double) trimGain (outputDb));
}

//==============================================================================
DrivePair::DrivePair (DspContext* context)
    : rateSource (context), unitA (P_939::create (context)), unitB (P_939::create (context))
{
}

void DrivePair::prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive) noexcept
{
    prepareUnits ({ unitA.get(), unitB.get() }, { sine, cubic }, spec, cutoff);
    // setDrive reads this lower bound to place the bottom of its range.
    driveMin = minimumDrive;
}

void DrivePair::setCutoff (float frequency) noexcept
{
    unitA->setCutoff (frequency);
    unitB->setCutoff (frequency);
}

void DrivePair::setDrive (float x) noexcept
{
    drive.store (x);
    const auto m = driveMin;

    // Mode 1 trims 1.7 dB at full voicing, and mode 0 trims 4.2 dB.
    const auto fullA = mode ? mode1AmountA : mode0AmountA;
    const auto fullB = mode ? mode1AmountB : mode0AmountB;
    const auto fullDb = mode ? 1.7f : 4.2f;

    if (x > 0.0f)
    {
        unitA->setAmount (fullA);
        unitB->setAmount (fullB);
        outputDb = -fullDb;
        return;
    }

    // From the bottom of the range up to the full voicing at 0.
    const auto rise = [x, m] (float low, float full) { return (x - m) * (full - low) / (0.0f - m) + low; };

    const auto lowB = mode ? 0.01f : 0.2f;
    const auto lowDb = mode ? 0.1f : 1.8f;

    unitA->setAmount (rise (0.0f, fullA));
    unitB->setAmount (rise (lowB, fullB));
    outputDb = -rise (lowDb, fullDb);
}

void DrivePair::process (juce::AudioBuffer<double>& buffer) noexcept
{
    processChannels (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), 0);
}

void DrivePair::processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept
{
    applyUnit (*unitB, channels, numChannels, numSamples, firstChannel);
    applyUnit (*unitA, channels, numChannels, numSamples, firstChannel);
    applyGain (channels, numChannels, numSamples, (double) trimGain (outputDb));
}

//==============================================================================
SplitPair::SplitPair (DspContext* context)
    : rateSource (context), unitA (P_939::create (context)), unitB (P_939::create (context))
{
}

void SplitPair::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    prepareUnits ({ unitA.get(), unitB.get() }, { cubic, cubic }, spec, cutoff);
}

void SplitPair::setCutoff (float frequency) noexcept
{
    unitA->setCutoff (frequency);
    unitB->setCutoff (frequency);
}

void SplitPair::setAmount (float x) noexcept
{
    // Amounts up to 1 go to A, and the rest to B: 1.5 gives 1 and 0.5, while 0.4 gives 0.4 and 0.
    unitA->setAmount (juce::jmin (x, 1.0f));
    unitB->setAmount (x > 1.0f ? x - 1.0f : 0.0f);
}

void SplitPair::process (juce::AudioBuffer<double>& buffer) noexcept
{
    processChannels (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), 0);
}

void SplitPair::processChannels (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept
{
    // Each sample goes through A, then B; A's memory and B's are their own, so
    // A may run over the whole block first.
    applyUnit (*unitA, channels, numChannels, numSamples, firstChannel);
    applyUnit (*unitB, channels, numChannels, numSamples, firstChannel);
}

//==============================================================================
InputStage::InputStage (DspContext* context)
    : rateSource (context), drive (context), split (context)
{
}

void InputStage::prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive) noexcept
{
    drive.prepare (spec, minimumDrive);
    // The mode is set after prepare, so it stands when setDrive is next called.
    drive.setMode (true);
    split.prepare (spec);
}

void InputStage::setCutoff (float frequency) noexcept
{
    drive.setCutoff (frequency);
    split.setCutoff (frequency);
}

void InputStage::setParameter (int index, float x) noexcept
{
    // Only indices 0 and 2 have an effect here; other indices are ignored.
    if (index == 0)
        drive.setDrive (x);
    else if (index == 2)
        split.setAmount (x);
}

void InputStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // The two gains cancel: a trim of 0 dB takes the block down 18 dB (about 0.126) and back up 18
    // dB, while 18 dB leaves both at unity.
    const auto down = (double) trimDb - 18.0;
    const auto up = 18.0 - (double) trimDb;

    buffer.applyGain (down > -100.0 ? std::pow (10.0, down * 0.05) : 0.0);
    drive.process (buffer);
    split.process (buffer);
    buffer.applyGain (up > -100.0 ? std::pow (10.0, up * 0.05) : 0.0);
}

//==============================================================================
ParallelSaturationStage::ParallelSaturationStage (DspContext* context)
    : rateSource (context), drive (context), split (context), hammer (context),
      scratch (2, 512)
{
    // Sized like the processor before it is prepared: two channels, 512 samples.
    scratch.clear();
}

void ParallelSaturationStage::prepare (const juce::dsp::ProcessSpec& spec, float minimumDrive)
{
    drive.prepare (spec, minimumDrive);
    drive.setMode (false);
    split.prepare (spec);
    hammer.prepare (spec);

    // At least stereo, so a stereo block on a mono bus still fits in one pass.
    scratch.setSize (juce::jmax (2, (int) spec.numChannels), juce::jmax (1, (int) spec.maximumBlockSize));
    scratch.clear();
}

void ParallelSaturationStage::setCutoff (float frequency) noexcept
{
    drive.setCutoff (frequency);
    split.setCutoff (frequency);
    hammer.setCutoff (frequency);
}

void ParallelSaturationStage::setParameter (int index, float x) noexcept
{
    // Indices 0 and 2 take parallelDrive rather than x; index 1 passes the amounts that the
    // drive's units hold now, unitB's as hammer's first amount and unitA's as its second.
    if (index == 0)
        drive.setDrive (parallelDrive);
    else if (index == 1)
        hammer.setDrive (x, drive.unitB->amount, drive.unitA->amount);
    else if (index == 2)
        split.setAmount (parallelDrive);
}

void ParallelSaturationStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // -23 dB into the saturators, +23 dB after them, and the copy goes in 65 dB down.
    const auto down = std::pow (10.0, -1.15);
    const auto up = std::pow (10.0, 1.15);
    const auto level = std::pow (10.0, -3.25);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    // A cleared buffer is all zeros, so the copy is cleared rather than copied.
    const auto cleared = buffer.hasBeenCleared();
    auto* const* target = buffer.getArrayOfWritePointers();
    auto* const* temp = scratch.getArrayOfWritePointers();

    // Normally one pass; larger blocks than prepared run in pieces, which gives
    // the same result because every unit keeps separate memory per channel.
    const auto pieceChannels = scratch.getNumChannels();
    const auto pieceSamples = scratch.getNumSamples();

    // An unsized scratch buffer would make these loops never advance, so the block is left as it
    // is.
    if (pieceChannels < 1 || pieceSamples < 1)
        return;

    for (int start = 0; start < numSamples; start += pieceSamples)
    {
        const auto n = juce::jmin (pieceSamples, numSamples - start);

        for (int first = 0; first < numChannels; first += pieceChannels)
        {
            const auto k = juce::jmin (pieceChannels, numChannels - first);

            for (int j = 0; j < k; ++j)
            {
                if (cleared)
                    juce::FloatVectorOperations::clear (temp[j], n);
                else
                    juce::FloatVectorOperations::copy (temp[j], target[first + j] + start, n);

                juce::FloatVectorOperations::multiply (temp[j], down, n);
            }

            // first is passed as the channel offset, so each unit keeps the memory of the channels
            // it really runs.
            drive.processChannels (temp, k, n, first);
            hammer.processChannels (temp, k, n, first);
            split.processChannels (temp, k, n, first);

            for (int j = 0; j < k; ++j)
            {
                juce::FloatVectorOperations::multiply (temp[j], up, n);
                juce::FloatVectorOperations::multiply (temp[j], level, n);
            }

            // targetPiece refers to the block's own samples at offset start, so whatever
            // addBuffers writes there lands in the block.
            juce::AudioBuffer<double> targetPiece (target + first, k, start, n);
            const juce::AudioBuffer<double> tempPiece (temp, k, n);
            addBuffers (targetPiece, tempPiece);
        }
    }
}
