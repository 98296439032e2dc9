/*
 * Tests how parameter changes reach the processor's audio state. A test sends a value through the
 * fixture's `set` or calls `parameterChanged` directly. That updates `parameterMirror` at once,
 * and one 64-sample stereo block then lets the audio thread apply the waiting change to the bands,
 * voicing stages, mix and emulation sections. Cases cover stepped-frequency snapping, isolation
 * between bands, the mapping of voicing onto drive and saturation amounts, the high-pass position
 * taken from the "Default" preset file, the preset-modified mark, and NaN host values. `SetUp`
 * prepares the processor after the base setup, so every test starts ready to process blocks.
 */
#include "ProcessorFixture.h"
#include "core/PresetFiles.h"

namespace
{
    // Fixture for these tests: after the base setup it prepares the processor and gives tests a
    // one-call way to run a block.
    class DispatchTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            // The processor must be prepared before any block runs; the last high-pass test
            // repeats this after replacing the processor.
            prepare();
        }

        // One block, at the start of which the audio thread applies waiting changes.
        void runBlock()
        {
            // The content of the block is irrelevant; silence is enough because the block only
            // gives the audio thread a point at which to apply pending changes.
            juce::AudioBuffer<float> block (2, 64);
            block.clear();
            process (block);
        }
    };
}

TEST_F (DispatchTest, SteppedFrequenciesSnapToTheirTables)
{
    // Each case names a parameter, the raw frequency sent, the band reached through a pointer to
    // member, and the table entry that band must end on.
    struct StepCase { const char* id; float value; EqBand PluginProcessor::* band; float expected; };

    // No step switch is set, so stepping is on after preparation. On the low band 100 becomes 99,
    // and 20, below the first entry, becomes that entry, 21.213. On the high band 18500 is itself
    // an entry and stays.
    const StepCase cases[] = {
        { "kv_q735_eq1freq_sldr", 100.0f, &PluginProcessor::bandLB, 99.0f },
        { "kv_q735_eq1freq_sldr", 36.0f, &PluginProcessor::bandLB, 30.0f },     // a tie goes to the lower entry
        { "kv_q735_eq1freq_sldr", 20.0f, &PluginProcessor::bandLB, 21.213f },
        { "kv_q735_eq2freq_sldr", 1000.0f, &PluginProcessor::bandLMB, 990.0f },
        { "kv_q735_eq3freq_sldr", 2000.0f, &PluginProcessor::bandMHB, 1956.528f },
        { "kv_q735_eq4freq_sldr", 18500.0f, &PluginProcessor::bandHB, 18500.0f },
        { "kv_q735_eq4freq_sldr", 7000.0f, &PluginProcessor::bandHB, 6693.0f },
    };

    for (auto& c : cases)
    {
        set (c.id, c.value);
        runBlock();
        // Reading through the member pointer lets one loop check all four bands; the streamed text
        // names the failing case.
        EXPECT_FLOAT_EQ (((*processor).*c.band).frequency, c.expected) << c.id << " " << c.value;
    }

    // The mirror keeps the raw 7000 while bandHB holds the snapped 6693, so snapping happens only
    // where the audio thread applies the value.
    EXPECT_FLOAT_EQ (processor->parameterMirror.eq4freq.load(), 7000.0f);
}

TEST_F (DispatchTest, SteppingOffReappliesTheRawFrequency)
{
    set ("kv_q735_eq1freq_sldr", 100.0f);
    runBlock();
    ASSERT_FLOAT_EQ (processor->bandLB.frequency, 99.0f);

    // With stepping off the band takes the unsnapped 100 sent earlier, so the raw value must be
    // kept even while the band holds the snapped one.
    set ("kv_q735_lbstp_btn", 0.0f);
    runBlock();
    EXPECT_FLOAT_EQ (processor->bandLB.frequency, 100.0f);

    // Turning stepping back on snaps the same kept raw value again.
    set ("kv_q735_lbstp_btn", 1.0f);
    runBlock();
    EXPECT_FLOAT_EQ (processor->bandLB.frequency, 99.0f);
}

TEST_F (DispatchTest, NearestStep)
{
    // 36 is 6 away from both 30 and 42 and goes to the lower entry, while 37 is nearer 42.
    EXPECT_FLOAT_EQ (PluginProcessor::nearestStep (lbSteppedFrequencies, 36), 30.0f);
    EXPECT_FLOAT_EQ (PluginProcessor::nearestStep (lbSteppedFrequencies, 37), 42.0f);
    // Values past either end of a table clamp to its first or last entry.
    EXPECT_FLOAT_EQ (PluginProcessor::nearestStep (lbSteppedFrequencies, -1000), 21.213f);
    EXPECT_FLOAT_EQ (PluginProcessor::nearestStep (hbSteppedFrequencies, 100000), 18500.0f);
}

TEST_F (DispatchTest, ChangesFromAnotherThreadWaitForTheNextBlock)
{
    // The mirror changes at once, but the band keeps its earlier gain of 0 until a block runs.
    set ("kv_q735_eq2gain_sldr", -5.0f);
    EXPECT_FLOAT_EQ (processor->parameterMirror.eq2gain.load(), -5.0f);
    EXPECT_FLOAT_EQ (processor->bandLMB.gainDb, 0.0f);

    runBlock();
    EXPECT_FLOAT_EQ (processor->bandLMB.gainDb, -5.0f);
}

TEST_F (DispatchTest, BandSettings)
{
    // Four changes queued before a single block must all be applied at its start.
    set ("kv_q735_eq2act_btn", 0.0f);
    set ("kv_q735_eq3gain_sldr", 7.5f);
    set ("kv_q735_hbtype_sldr", 1.0f);
    set ("kv_q735_dualmono_btn", 0.0f);
    runBlock();

    EXPECT_TRUE (processor->bandLMB.off);
    EXPECT_FALSE (processor->bandLB.off);
    EXPECT_FLOAT_EQ (processor->bandMHB.gainDb, 7.5f);
    EXPECT_EQ (processor->bandHB.bandType, 1);

    // One dual-mono parameter reaches all four bands.
    for (auto* band : { &processor->bandLB, &processor->bandLMB, &processor->bandMHB, &processor->bandHB })
        EXPECT_FALSE (band->dualMono) << band->name;

    // Only exactly 0 switches a band off.
    processor->parameterChanged (kv_q735_eq2act_btn, 0.5f);
    // The block applies the 0.5, which brings bandLMB back on after the earlier 0.
    runBlock();
    EXPECT_FALSE (processor->bandLMB.off);
}

TEST_F (DispatchTest, Voicing)
{
    struct VoicingCase { float voicing; double driveTarget; float sampleAmount; };

    // As the cases show, the drive target is the voicing plus 6, held within ±36: −30 gives −24, 0
    // gives 6, and ±100 would give 106 or −94. The sample saturator reaches its largest amount,
    // 0.1, at both ends of the range.
    const VoicingCase cases[] = {
        { -30.0f, -24.0, 0.075f },
        { 100.0f, 36.0, 0.1f },      // 106 clamped
        { -100.0f, -36.0, 0.1f },    // -94 clamped
        { 0.0f, 6.0, 0.0375f },
    };

    for (auto& c : cases)
    {
        set ("kv_q735_voicing_sldr", c.voicing);
        runBlock();
        // Only the ramp's target is checked, since the ramp may still be moving after one block.
        EXPECT_DOUBLE_EQ (processor->driveRamp.getTargetValue(), c.driveTarget) << c.voicing;
        EXPECT_NEAR (processor->sampleSaturator->amount, c.sampleAmount, 1.0e-6f) << c.voicing;
    }
}

TEST_F (DispatchTest, VoicingDrivesTheInputStage)
{
    // The input stage's drive pair in its first mode rises from the bottom of
    // the range to its full amounts at 0 and holds them above; the split
    // amount grows from 0.0005 with positive voicing only.
    struct InputCase { float voicing; float sineAmount, cubicAmount, trimDb, splitAmount; };

    // At −30, 70% of the way up from −100, the sine amount is 0.015 × 0.7 = 0.0105, the cubic is
    // 0.01 + 0.18 × 0.7 = 0.136, and the trim is −0.1 − 1.6 × 0.7 = −1.22 dB. At 50 the split is
    // 0.0005 + 0.0495 × 0.5 = 0.02525.
    const InputCase cases[] = {
        { -100.0f, 0.0f,    0.01f,  -0.1f,  0.0005f },
        { -30.0f,  0.0105f, 0.136f, -1.22f, 0.0005f },
        { 0.0f,    0.015f,  0.19f,  -1.7f,  0.0005f },
        { 50.0f,   0.015f,  0.19f,  -1.7f,  0.02525f },
        { 100.0f,  0.015f,  0.19f,  -1.7f,  0.05f },
    };

    for (auto& c : cases)
    {
        set ("kv_q735_voicing_sldr", c.voicing);
        runBlock();

        const auto& stage = processor->inputStage;
        // The drive receives the voicing unchanged, so exact equality is expected.
        EXPECT_EQ (stage.drive.drive.load(), c.voicing);
        EXPECT_NEAR (stage.drive.unitA->amount, c.sineAmount, 1.0e-6f) << c.voicing;
        EXPECT_NEAR (stage.drive.unitB->amount, c.cubicAmount, 1.0e-6f) << c.voicing;
        EXPECT_NEAR (stage.drive.outputDb, c.trimDb, 1.0e-5f) << c.voicing;
        EXPECT_NEAR (stage.split.unitA->amount, c.splitAmount, 1.0e-7f) << c.voicing;
        // The second unit of the split stays at zero for every voicing.
        EXPECT_EQ (stage.split.unitB->amount, 0.0f) << c.voicing;
    }
}

TEST_F (DispatchTest, EveryBandTakesItsOwnSwitchStepFrequencyGainAndType)
{
    struct BandCase
    {
        EqBand PluginProcessor::* band;
        const char *active, *step, *frequency, *gain, *type;
        float raw, snapped;    // a frequency and the entry of the band's table nearest to it
    };

    // Each raw frequency lies off its band's table so snapping visibly moves it: 130 on bandLMB
    // becomes 124, 1500 on bandMHB becomes 1600.
    const BandCase bands[] = {
        { &PluginProcessor::bandLB,  "kv_q735_eq1act_btn", "kv_q735_lbstp_btn",  "kv_q735_eq1freq_sldr", "kv_q735_eq1gain_sldr", "kv_q735_lbtype_sldr",  100.0f,  99.0f },
        { &PluginProcessor::bandLMB, "kv_q735_eq2act_btn", "kv_q735_lmbstp_btn", "kv_q735_eq2freq_sldr", "kv_q735_eq2gain_sldr", "kv_q735_lmbtype_sldr", 130.0f,  124.0f },
        { &PluginProcessor::bandMHB, "kv_q735_eq3act_btn", "kv_q735_mhbstp_btn", "kv_q735_eq3freq_sldr", "kv_q735_eq3gain_sldr", "kv_q735_mhbtype_sldr", 1500.0f, 1600.0f },
        { &PluginProcessor::bandHB,  "kv_q735_eq4act_btn", "kv_q735_hbstp_btn",  "kv_q735_eq4freq_sldr", "kv_q735_eq4gain_sldr", "kv_q735_hbtype_sldr",  6500.0f, 6693.0f },
    };

    // Holds the four settings dispatch can touch on a band, compared with exact equality.
    struct Snapshot
    {
        bool off; float frequency, gainDb; int bandType;
        bool operator== (const Snapshot& o) const { return off == o.off && frequency == o.frequency && gainDb == o.gainDb && bandType == o.bandType; }
    };

    const auto snapshot = [this] (const BandCase& b)
    {
        const auto& band = (*processor).*b.band;
        return Snapshot { band.off, band.frequency, band.gainDb, band.bandType };
    };

    for (size_t changed = 0; changed < std::size (bands); ++changed)
    {
        const auto& b = bands[changed];

        // Each change, then what the changed band must hold afterwards.
        const std::pair<std::function<void()>, std::function<bool (const Snapshot&)>> steps[] = {
            { [&] { set (b.active, 0.0f); },                           [] (const Snapshot& s) { return s.off; } },
            { [&] { set (b.active, 1.0f); },                           [] (const Snapshot& s) { return ! s.off; } },
            { [&] { set (b.step, 1.0f); set (b.frequency, b.raw); },   [&] (const Snapshot& s) { return s.frequency == b.snapped; } },
            { [&] { set (b.step, 0.0f); },                             [&] (const Snapshot& s) { return s.frequency == b.raw; } },
            { [&] { set (b.frequency, b.snapped + 1.0f); },            [&] (const Snapshot& s) { return s.frequency == b.snapped + 1.0f; } },
            { [&] { set (b.gain, -7.5f); },                            [] (const Snapshot& s) { return s.gainDb == -7.5f; } },
            { [&] { set (b.type, 1.0f); },                             [] (const Snapshot& s) { return s.bandType == 1; } },
            { [&] { set (b.type, 0.0f); },                             [] (const Snapshot& s) { return s.bandType == 0; } },
        };

        // The steps depend on their order. Index 2 turns stepping on before sending the raw
        // frequency so it snaps; index 3 turns it off to reveal the kept raw value; index 4 checks
        // that with stepping off a value just above an entry passes through unchanged.
        for (size_t i = 0; i < std::size (steps); ++i)
        {
            // All four bands are captured before the change; the changed band's own entry is never
            // compared.
            Snapshot others[4];

            for (size_t o = 0; o < std::size (bands); ++o)
                others[o] = snapshot (bands[o]);

            steps[i].first();
            runBlock();

            EXPECT_TRUE (steps[i].second (snapshot (b))) << b.gain << ", step " << i;

            for (size_t o = 0; o < std::size (bands); ++o)
            {
                // Every other band must be unchanged, so a parameter routed to the wrong band
                // fails here. The message names the band that moved by its gain identifier.
                if (o != changed)
                {
                    EXPECT_TRUE (snapshot (bands[o]) == others[o]) << b.gain << ", step " << i << " reached " << bands[o].gain;
                }
            }
        }
    }
}

TEST_F (DispatchTest, MixSetsTheWetProportion)
{
    // The proportion falls as mix rises: 25 gives 0.75 and 100 gives exactly 0.
    set ("kv_q735_mix_sldr", 25.0f);
    runBlock();
    EXPECT_NEAR (processor->mixStage->getWetProportion(), 0.75, 1.0e-7);

    set ("kv_q735_mix_sldr", 100.0f);
    runBlock();
    EXPECT_EQ (processor->mixStage->getWetProportion(), 0.0);
}

TEST_F (DispatchTest, EmulationRows)
{
    // Preparation selects the row of 0.
    EXPECT_FLOAT_EQ ((float) processor->txtrSection.frequency, 18.0f);
    EXPECT_FLOAT_EQ ((float) processor->txhpSection.frequency, 22.99f);

    struct Row { float value; float hpFrequency, hpQ, trFrequency, trQ, trGain, trDrift; };
    // Value 3 matches no row, so its expected values repeat row 2's. The last case returns to row
    // 0, the values preparation selected.
    const Row rows[] = {
        { 1.0f, 17.5f, 0.4472f, 23.0f, 1.461f, 1.082f, 1.16f },
        { 2.0f, 13.59f, 0.44f, 23.5f, 2.2f, 0.984f, 0.9f },
        { 3.0f, 13.59f, 0.44f, 23.5f, 2.2f, 0.984f, 0.9f },   // no row: nothing changes
        { 0.0f, 22.99f, 0.575f, 18.0f, 1.41f, 1.377f, 1.6f },
    };

    for (auto& r : rows)
    {
        processor->parameterChanged (kv_q735_txemu_sldr, r.value);
        runBlock();

        // The stored emulation value follows the parameter even when no row matches it.
        EXPECT_FLOAT_EQ (processor->txemu.load(), r.value);
        EXPECT_FLOAT_EQ ((float) processor->txhpSection.frequency, r.hpFrequency) << r.value;
        EXPECT_FLOAT_EQ ((float) processor->txhpSection.q, r.hpQ) << r.value;
        EXPECT_FLOAT_EQ ((float) processor->txtrSection.frequency, r.trFrequency) << r.value;
        EXPECT_FLOAT_EQ ((float) processor->txtrSection.q, r.trQ) << r.value;
        EXPECT_FLOAT_EQ ((float) processor->txtrSection.getGain(), r.trGain) << r.value;
        EXPECT_FLOAT_EQ ((float) processor->txtrSection.driftPercent, r.trDrift) << r.value;
        // The drift intervals are the same for every row.
        EXPECT_EQ (processor->txtrSection.driftIntervalMs, 30.0);
        EXPECT_EQ (processor->txhpSection.driftIntervalMs, 60.0);
    }
}

TEST_F (DispatchTest, TheHighPassPositionFollowsTheDefaultPreset)
{
    EXPECT_EQ (processor->parameterMirror.hpfpos.load(), 1.0f);

    // After 0 is written into every preset file and the default position is reread, a host value
    // of 1 is replaced by the "Default" preset's 0.
    processor->setValueInAllPresets (0, kv_q735_hpfpos_btn, paramTag);
    processor->refreshDefaultHighPassPosition();
    set ("kv_q735_hpfpos_btn", 1.0f);
    EXPECT_EQ (processor->parameterMirror.hpfpos.load(), 0.0f);

    // With the "Default" preset file deleted, the position stays 0 and the host's 1 still does not
    // take effect.
    juce::File (processor->presetFolder).getChildFile ("Default.Q735Preset").deleteFile();
    processor->refreshDefaultHighPassPosition();
    processor->parameterChanged (kv_q735_hpfpos_btn, 1.0f);
    EXPECT_EQ (processor->parameterMirror.hpfpos.load(), 0.0f);
}

TEST_F (DispatchTest, OnlyAChangedValueMarksThePresetWhileTheTimerRuns)
{
    // With the timer not started, even a changed value leaves the flag at 0.
    set (kv_q735_mix_sldr, 30.0f);
    EXPECT_EQ (processor->presetModified.load(), 0) << "marked with the watch off";

    processor->startPresetModifiedTimer();
    // Reads and clears the flag in one atomic step, so each check sees only what happened since
    // the previous one.
    const auto marked = [this] { return processor->presetModified.exchange (0) != 0; };

    // Every value sent again as a host does (the framework's tree passes the
    // first of them on), an identifier of no parameter, and preparation
    // re-applying every value while a preset load holds the bypass on.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getValue());

    processor->parameterChanged ("not a parameter", 1.0f);
    processor->parameterMirror.bypass.store (1.0f);
    prepare();
    EXPECT_FALSE (marked());
    // Preparation must release the bypass hold set just above, and doing so must not mark the
    // preset.
    EXPECT_EQ (processor->parameterMirror.bypass.load(), 0.0f) << "the hold was not released";

    // A changed value marks it; the same value again does not.
    struct Case { const juce::String& id; float value; };
    // The cases cover a slider, bypass, the info-dump button, a stepped frequency and a step
    // switch.
    const Case cases[] = {
        { kv_q735_mix_sldr, 31.0f }, { kv_q735_bypass_btn, 1.0f }, { kv_q735_infodump_btn, 1.0f },
        { kv_q735_eq1freq_sldr, 35.0f }, { kv_q735_lbstp_btn, 0.0f },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_TRUE (marked()) << c.id;
        // Sending the identical value a second time must leave the flag clear.
        set (c.id, c.value);
        EXPECT_FALSE (marked()) << c.id;
    }

    // The high-pass position is the "Default" preset's: a host's value of
    // its own changes nothing, the settings menu's new position does.
    set (kv_q735_hpfpos_btn, 0.0f);
    // The host's 0 differs from the "Default" preset's 1 but is ignored, so nothing changes and
    // nothing is marked.
    EXPECT_FALSE (marked());
    processor->setValueInAllPresets (0, kv_q735_hpfpos_btn, paramTag);
    processor->parameterChanged (kv_q735_hpfpos_btn, 0.0f);
    // Once every preset holds 0, dispatching 0 really moves the position, and that marks the
    // preset.
    EXPECT_TRUE (marked());

    processor->stopPresetModifiedTimer();
}

TEST_F (DispatchTest, TheSettingsMenuMovesTheHighPassAtOnce)
{
    const auto input = TestSupport::noise<float> (2, 8192);

    // Where the high-pass sits around the saturation is heard with the Hammer driven.
    const auto render = [this, &input]
    {
        set ("kv_q735_hpactv_btn", 1.0f);
        set ("kv_q735_hpf_sldr", 12.0f);
        set ("kv_q735_hammeractv_btn", 1.0f);
        set ("kv_q735_voicing_sldr", 50.0f);
        // Seeding the drift source before each render gives both renders the same drift sequence,
        // so their outputs can be compared sample by sample.
        DriftSource::seed (7);
        return processInBlocks (input, 512);
    };

    // "Pre Hammer" as the settings menu chooses it: every preset file, the
    // instance's state, then dispatch.
    processor->setValueInAllPresets (0, kv_q735_hpfpos_btn, paramTag);
    processor->setTreeValue (0, kv_q735_hpfpos_btn, paramTag);
    processor->parameterChanged (kv_q735_hpfpos_btn, 0.0f);
    EXPECT_EQ (processor->parameterMirror.hpfpos.load(), 0.0f);
    const auto switched = render();

    // A new instance starts with the position of the rewritten "Default" preset.
    processor = std::make_unique<PluginProcessor>();
    // The new instance must be prepared before it can process or report its position.
    prepare();
    ASSERT_EQ (processor->parameterMirror.hpfpos.load(), 0.0f);
    const auto expected = render();

    // The two run the same audio through the same settings; only the order of
    // floating-point work in the two instances' histories may differ.
    auto difference = switched;

    // Subtracting `expected` from the copy leaves `switched` − `expected` on each channel.
    for (int channel = 0; channel < 2; ++channel)
        difference.addFrom (channel, 0, expected, channel, 0, input.getNumSamples(), -1.0f);

    // The residual must sit more than 60 dB below the expected output's RMS on each channel, under
    // one thousandth of its level.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (juce::Decibels::gainToDecibels (difference.getRMSLevel (channel, 0, input.getNumSamples())
                                                   / expected.getRMSLevel (channel, 0, input.getNumSamples())), -60.0f)
            << "channel " << channel;
}

TEST_F (DispatchTest, ARewrittenDefaultPresetMovesTheHighPassAtTheNextDispatch)
{
    // The "Default" preset rewritten by other code of the plug-in, such as the preset bar.
    const auto defaultPreset = juce::File (processor->presetFolder).getChildFile ("Default.Q735Preset");
    // A null result stops the test, because there would be nothing to rewrite.
    auto xml = PresetFiles::readPreset (defaultPreset);
    ASSERT_NE (xml, nullptr);

    // Only the child whose id is the high-pass position gets its value set to 0; all other entries
    // are written back unchanged.
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == kv_q735_hpfpos_btn)
            child->setAttribute ("value", 0);

    ASSERT_TRUE (PresetFiles::writePresetBlob (*xml, defaultPreset));

    // No refresh call is made here: after `tickMeters`, the next dispatch of 1 must already yield
    // the rewritten file's 0.
    tickMeters();
    processor->parameterChanged (kv_q735_hpfpos_btn, 1.0f);
    EXPECT_EQ (processor->parameterMirror.hpfpos.load(), 0.0f);
}

TEST_F (DispatchTest, ANonFiniteHostValueKeepsTheCurrentSetting)
{
    auto& m = processor->parameterMirror;
    set ("kv_q735_eq2gain_sldr", -5.0f);
    set ("kv_q735_lbtype_sldr", 2.0f);
    set ("kv_q735_voicing_sldr", 40.0f);
    runBlock();

    // Every mirror is compared exactly before and after, so any one that took the NaN fails with
    // its index in this list.
    const std::atomic<float>* const mirrors[] = {
        &m.bypass, &m.pol, &m.os, &m.eq1act, &m.eq2act, &m.eq3act, &m.eq4act,
        &m.lbstp, &m.lmbstp, &m.mhbstp, &m.hbstp, &m.eq1freq, &m.eq2freq, &m.eq3freq, &m.eq4freq,
        &m.eq1gain, &m.eq2gain, &m.eq3gain, &m.eq4gain, &m.hammeractv, &m.voicing, &m.hpactv, &m.hpf,
        &m.lpactv, &m.lpf, &m.trgain, &m.outgain, &m.lbtype, &m.lmbtype, &m.mhbtype, &m.hbtype,
        &m.lsactv, &m.lsfreq, &m.lsfgain, &m.hsactv, &m.hsfreq, &m.lsgain, &m.mix, &m.dualmono, &m.hpfpos
    };

    std::vector<float> before;

    for (auto* mirror : mirrors)
        before.push_back (mirror->load());

    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // NaN goes through every parameter the way a host would send it.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (nan);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    process (block);
    // The block that applies the pending NaN changes must still produce finite output.
    EXPECT_TRUE (allFinite (block));

    for (size_t i = 0; i < std::size (mirrors); ++i)
        EXPECT_EQ (mirrors[i]->load(), before[i]) << i;

    // The band settings applied before the NaNs must survive them.
    EXPECT_FLOAT_EQ (processor->bandLMB.gainDb, -5.0f);
    EXPECT_EQ (processor->bandLB.bandType, 2);
}
