// Parameter dispatch: from a parameter change to the signal-processing objects.
#include "PluginProcessor.h"

#include <cmath>

namespace
{
    // Everything dispatch can act on, in the order of the parameter set, then
    // the two settings of the saturation section's filters.
    enum Target
    {
        // Values 0..40 match positions in hostParameterIds, so a target serves both as an array
        // index and as a bit position in pendingParameters. The two emulation targets follow and
        // have no host parameter.
        infodump, bypass, pol, os,
        eq1act, eq2act, eq3act, eq4act,
        lbstp, lmbstp, mhbstp, hbstp,
        eq1freq, eq2freq, eq3freq, eq4freq,
        eq1gain, eq2gain, eq3gain, eq4gain,
        hammeractv, voicing, hpactv, hpf, lpactv, lpf, trgain, outgain,
        lbtype, lmbtype, mhbtype, hbtype,
        lsactv, lsfreq, lsfgain, hsactv, hsfreq, lsgain,
        mix, dualmono, hpfpos,
        txemuTypeSetting, txemuSetting,
        numTargets
    };

    static_assert (numTargets <= 64, "pending changes are kept in one 64-bit mask");

    const juce::String& targetId (int target)
    {
        // Only the count is checked; the order is kept by hand in this enum, in hostParameterIds
        // and in the mirrors table of parameterChanged.
        static_assert (hpfpos + 1 == (int) std::tuple_size_v<decltype (hostParameterIds)>,
                       "the host parameters come first, in the order of the parameter set");

        if (target < txemuTypeSetting)
            return *hostParameterIds[(size_t) target];

        return target == txemuTypeSetting ? kv_q735_txemutype_sldr : kv_q735_txemu_sldr;
    }

    // Linear search comparing text against all 43 targets; an unknown identifier gives -1, and
    // parameterChanged then ignores the change.
    int findTarget (const juce::String& id)
    {
        for (int i = 0; i < numTargets; ++i)
            if (targetId (i) == id)
                return i;

        return -1;
    }

    // One row of settings for the two filters of the saturation section.
    struct EmulationRow
    {
        // key is matched against the value applyEmulation derives from the emulation setting. The
        // hp fields configure txhpSection and the tr fields txtrSection, with timer intervals in
        // ms.
        float key;
        float hpFrequency, hpQ, hpDrift, hpTimer;
        float trFrequency, trQ, trGain, trDrift, trTimer;
    };

    // Three rows with keys 1.0, 0.5 and 0.25, which applyEmulation selects for settings 2, 1 and
    // 0.
    const EmulationRow txEmulationTable[] = {
        { 1.0f,  13.59f, 0.44f,   0.5f, 60.0f, 23.5f, 2.2f,   0.984f, 0.9f,  30.0f },
        { 0.5f,  17.5f,  0.4472f, 0.5f, 60.0f, 23.0f, 1.461f, 1.082f, 1.16f, 30.0f },
        { 0.25f, 22.99f, 0.575f,  0.1f, 60.0f, 18.0f, 1.41f,  1.377f, 1.6f,  30.0f },
    };

}

// Truncates value to an integer, then returns the table entry closest to it. On a tie the earlier
// entry wins, because only a strictly smaller distance replaces the best. Example: 45.7 with
// lbSteppedFrequencies becomes 45; 42 is 3 away and 49 is 4 away, so the result is 42.
float PluginProcessor::nearestStep (const juce::Array<float>& table, int value)
{
    const auto x = (float) value;
    auto bestDistance = 99999.0f;
    int bestIndex = 0;

    for (int i = 0; i < table.size(); ++i)
    {
        const auto distance = std::abs (table[i] - x);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            bestIndex = i;
        }
    }

    return table[bestIndex];
}

// True only on the thread stored in exclusiveThread; any other thread queues the change for
// applyPendingParameters.
bool PluginProcessor::changesApplyAtOnce() const noexcept
{
    return exclusiveThread.load() == juce::Thread::getCurrentThreadId();
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto target = findTarget (parameterID);

    if (target < 0)
        return;

    auto& m = parameterMirror;
    // Indexed by target, so this table must follow the enum order. txemuTypeSetting has no mirror
    // (nullptr), and txemuSetting's value is kept in the member txemu.
    std::atomic<float>* const mirrors[] = {
        &m.infodump, &m.bypass, &m.pol, &m.os,
        &m.eq1act, &m.eq2act, &m.eq3act, &m.eq4act,
        &m.lbstp, &m.lmbstp, &m.mhbstp, &m.hbstp,
        &m.eq1freq, &m.eq2freq, &m.eq3freq, &m.eq4freq,
        &m.eq1gain, &m.eq2gain, &m.eq3gain, &m.eq4gain,
        &m.hammeractv, &m.voicing, &m.hpactv, &m.hpf, &m.lpactv, &m.lpf, &m.trgain, &m.outgain,
        &m.lbtype, &m.lmbtype, &m.mhbtype, &m.hbtype,
        &m.lsactv, &m.lsfreq, &m.lsfgain, &m.hsactv, &m.hsfreq, &m.lsgain,
        &m.mix, &m.dualmono, &m.hpfpos,
        nullptr, &txemu
    };

    if (target == hpfpos)
        newValue = defaultHighPassPosition.load();   // the position always follows the "Default" preset

    // A host may automate with a value that is not a number; the setting keeps
    // the value it has (or takes its default) rather than storing it.
    if (! std::isfinite (newValue))
        newValue = replacementForNonFinite (parameterID, mirrors[target]);

    // Only a value that differs from the one the setting had marks the preset
    // as changed: hosts send values again that the plug-in already has, and
    // the framework's tree passes the first of them on for every parameter;
    // preparation re-applies them all. A preset load holds the copy of the
    // bypass that processing reads, so the other copy keeps the last value.
    auto* mirror = mirrors[target];
    // For bypass, the change test exchanges bypassDispatch while bypass itself is stored
    // separately below, so the two copies can differ. A null last, as for txemuTypeSetting, counts
    // as unchanged.
    auto* last = target == bypass ? &m.bypassDispatch : mirror;
    const auto changed = last != nullptr && last->exchange (newValue) != newValue;

    if (mirror != nullptr && mirror != last)
        mirror->store (newValue);

    if (changed && presetTimerActive.load())
        presetModified.store (1);

    // applyParameter runs for every accepted change, even one with an unchanged value; only its
    // timing depends on the calling thread.
    if (changesApplyAtOnce())
        applyParameter (target);
    else
        pendingParameters.fetch_or (juce::uint64 (1) << target);
}

// Falls back in three steps: the mirror's value if it is finite, then the parameter's plain
// default from the tree, then 0 for an identifier the tree does not know.
float PluginProcessor::replacementForNonFinite (const juce::String& parameterID, const std::atomic<float>* mirror) const
{
    if (mirror != nullptr && std::isfinite (mirror->load()))
        return mirror->load();

    if (auto* parameter = parameterTree.getParameter (parameterID))
        return plainDefaultValue (*parameter);

    return 0.0f;
}

void PluginProcessor::applyPendingParameters()
{
    // Taking and clearing the mask in one atomic step keeps bits that other threads set during the
    // loop for the next call. Targets apply from lowest to highest, and the loop stops after the
    // highest set bit.
    auto pending = pendingParameters.exchange (0);

    for (int target = 0; pending != 0; ++target, pending >>= 1)
        if ((pending & 1) != 0)
            applyParameter (target);
}

void PluginProcessor::applyParameter (int target)
{
    auto& m = parameterMirror;

    // Groups one band's objects and settings so that each four-band case below can index bands[]
    // by target minus the group's first target. For example, eq3gain - eq1gain = 2 selects
    // bandMHB.
    struct BandTargets
    {
        EqBand& band;
        const juce::Array<float>& steps;
        std::atomic<float>& stepSwitch;
        std::atomic<float>& frequency;
        std::atomic<float>& gain;
        std::atomic<float>& active;
        std::atomic<float>& type;
        const juce::String& frequencyId;
    };

    BandTargets bands[] = {
        { bandLB,  lbSteppedFrequencies,  m.lbstp,  m.eq1freq, m.eq1gain, m.eq1act, m.lbtype,  kv_q735_eq1freq_sldr },
        { bandLMB, lmbSteppedFrequencies, m.lmbstp, m.eq2freq, m.eq2gain, m.eq2act, m.lmbtype, kv_q735_eq2freq_sldr },
        { bandMHB, hmbSteppedFrequencies, m.mhbstp, m.eq3freq, m.eq3gain, m.eq3act, m.mhbtype, kv_q735_eq3freq_sldr },
        { bandHB,  hbSteppedFrequencies,  m.hbstp,  m.eq4freq, m.eq4gain, m.eq4act, m.hbtype,  kv_q735_eq4freq_sldr },
    };

    switch (target)
    {
        case bypass:
        case os:
        case hammeractv:
            updateOversamplingAndLatency();
            break;

        case lbstp: case lmbstp: case mhbstp: case hbstp:
        {
            auto& b = bands[target - lbstp];
            // Re-sends the band's current frequency so that the frequency case snaps or unsnaps
            // it. The value is unchanged, so the preset is not marked as modified, and the same
            // thread rule decides whether it applies now or is queued.
            parameterChanged (b.frequencyId, b.frequency.load());
            break;
        }

        case eq1act: case eq2act: case eq3act: case eq4act:
        {
            auto& b = bands[target - eq1act];
            b.band.off = b.active.load() == 0.0f;
            break;
        }

        case eq1freq: case eq2freq: case eq3freq: case eq4freq:
        {
            auto& b = bands[target - eq1freq];
            const auto value = b.frequency.load();
            b.band.frequency = isOn (b.stepSwitch) ? nearestStep (b.steps, (int) value) : value;
            b.band.updateFilters();
            break;
        }

        case eq1gain: case eq2gain: case eq3gain: case eq4gain:
        {
            auto& b = bands[target - eq1gain];
            b.band.gainDb = b.gain.load();
            b.band.updateFilters();
            break;
        }

        case voicing:
            applyVoicing (m.voicing.load());
            break;

        case hpactv: case hpf:
            // 0 here means no Q drift; applyDrift calls the same update functions with a random
            // drift.
            updateHighPass (0.0f);
            break;

        case lpactv: case lpf:
            updateLowPass (0.0f);
            break;

        case lbtype: case lmbtype: case mhbtype: case hbtype:
        {
            auto& b = bands[target - lbtype];
            b.band.bandType = (int) b.type.load();
            b.band.updateFilters();
            break;
        }

        case txemuSetting:
            applyEmulation (txemu.load());
            break;

        case lsfreq:  lowShelfSection.setFrequency ((double) m.lsfreq.load());  break;
        case lsfgain: lowShelfSection.setGain ((double) m.lsfgain.load());      break;
        case hsfreq:  highShelfSection.setFrequency ((double) m.hsfreq.load()); break;
        case lsgain:  highShelfSection.setGain ((double) m.lsgain.load());      break;

        case mix:
            // The setting is in percent: 50 becomes 0.5.
            mixStage->setMix (m.mix.load() / 100.0f);
            break;

        case dualmono:
            // One switch sets dual mono on all four bands.
            for (auto& b : bands)
                b.band.dualMono = m.dualmono.load() != 0.0f;
            break;

        default:
            break;
    }
}

// The split amount rises linearly from 0.0005 at v ≤ 0 to 0.05 at v = vmax. The ramped drive is v
// + 6 clamped to [-36, 36], and the saturator amount grows with its magnitude from 0.025 at 0 to
// 0.1 at ±36. For example, v = 12 gives a drive of 18 and an amount of 18 × 0.075 / 36 + 0.025 =
// 0.0625.
void PluginProcessor::applyVoicing (float v)
{
    const auto vmin = parameterMirror.voicingMin.load();
    const auto vmax = parameterMirror.voicingMax.load();

    inputStage.drive.setDrive (v);
    inputStage.split.setAmount (v > 0.0f ? v * 0.0495f / vmax + 0.0005f : 0.0005f);

    parallelStage.drive.setDrive (parallelStage.parallelDrive);
    // Maps voicing onto 0..1 between voicingMin and voicingMax; a value midway between them gives
    // 0.5.
    const auto normalised = (parameterMirror.voicing.load() - vmin) / (vmax - vmin);
    parallelStage.hammer.setDrive (normalised, parallelStage.drive.unitB->amount, parallelStage.drive.unitA->amount);

    const auto drive = juce::jlimit (-36.0f, 36.0f, v + 6.0f);
    driveRamp.setTargetValue ((double) drive);

    sampleSaturator->setAmount (std::abs (drive) * 0.075f / 36.0f + 0.025f);
}

void PluginProcessor::applyEmulation (float v)
{
    // Turns the integer part of v into a row key as round(n^1.58496 × 25 + 25) / 100. This gives
    // 0.25 for 0, 0.5 for 1 and 1.0 for 2 (2^1.58496 ≈ 3). For 3 the key is 1.68, which matches no
    // row, so nothing changes.
    const auto key = (float) (std::round (std::pow ((double) (int) v, 1.58496) * 25.0 + 25.0) / 100.0);

    for (auto& row : txEmulationTable)
    {
        if (row.key != key)
            continue;

        // Sets the drift percent, calls the section's timer callback, stores the interval and
        // calls the callback again, in that order; restartSectionTimers then starts the timers.
        const auto configure = [] (API5500<double>& section, float drift, float timerMs)
        {
            section.driftPercent = (double) drift;
            section.timerCallback (section.timerId);
            section.driftIntervalMs.store ((double) timerMs);
            section.timerCallback (section.timerId);
        };

        txhpSection.setFrequency ((double) row.hpFrequency);
        txhpSection.setQ ((double) row.hpQ);
        configure (txhpSection, row.hpDrift, row.hpTimer);

        txtrSection.setFrequency ((double) row.trFrequency);
        txtrSection.setQ ((double) row.trQ);
        txtrSection.setGain ((double) row.trGain);
        configure (txtrSection, row.trDrift, row.trTimer);
        restartSectionTimers();
    }
}

void PluginProcessor::restartSectionTimers()
{
    // Timers belong to the message thread; from anywhere else the meter timer does it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Cleared before the timers start, so a request made meanwhile from another thread sets
        // the flag again.
        sectionTimersToRestart.store (false);

        for (auto* section : { &txhpSection, &txtrSection })
            section->startTimer (section->timerId, (int) section->driftIntervalMs.load());
    }
    else
    {
        sectionTimersToRestart.store (true);
    }
}
