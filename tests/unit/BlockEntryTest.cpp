/*
 * Feeds the processor single blocks through ProcessorFixture and checks edge cases at block entry:
 * zero-length blocks, bypass with and without latency, the drive gain ramps, a block before
 * preparation, odd or oversized block sizes, and channels beyond the prepared layout. Meter
 * readings are checked only after tickMeters.
 */
#include "ProcessorFixture.h"

using BlockEntry = ProcessorFixture;

TEST_F (BlockEntry, AnEmptyBlockResetsTheMetersAndTouchesNothing)
{
    prepare();
    auto loud = TestSupport::sine<float> (2, 512, 1000.0, 44100.0, 0.9);
    process (loud);
    tickMeters();
    // The loud sine must first lift the peak well above the floor, or the reset checked below
    // would prove nothing.
    ASSERT_GT (processor->getPeakMeterLevel (0), -10.0f);

    // This buffer has two channels and zero samples, yet processing it must still bring both
    // meters down to -60 dB.
    juce::AudioBuffer<float> empty (2, 0);
    process (empty);
    tickMeters();

    for (int which : { 0, 1 })
    {
        EXPECT_FLOAT_EQ (processor->getPeakMeterLevel (which), -60.0f);
        EXPECT_FLOAT_EQ (processor->getRmsMeterLevel (which), -60.0f);
    }
}

TEST_F (BlockEntry, BypassPassesTheInputBitExactWithoutLatency)
{
    prepare();
    // Gain and polarity are set to values that would change the signal, so an exact match shows
    // that bypass skips them.
    set ("kv_q735_bypass_btn", 1.0f);
    set ("kv_q735_eq1gain_sldr", 9.0f);
    set ("kv_q735_pol_btn", 1.0f);

    const auto input = TestSupport::noise<float> (2, 4096);
    const auto output = processInBlocks (input, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << c << ", " << i;
}

TEST_F (BlockEntry, BypassDelaysTheInputByTheReportedLatency)
{
    prepare();
    // Oversampling together with the hammer switch gives a nonzero latency, and bypass must delay
    // by it so the signal stays aligned.
    set ("kv_q735_os_btn", 1.0f);
    set ("kv_q735_hammeractv_btn", 1.0f);
    set ("kv_q735_bypass_btn", 1.0f);

    const auto input = TestSupport::noise<float> (2, 4096);
    const auto output = processInBlocks (input, 256);
    tickMeters();

    const auto latency = processor->getLatencySamples();
    ASSERT_GT (latency, 0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency)) << c << ", " << i;
}

TEST_F (BlockEntry, DriveTargetsFollowVoicing)
{
    prepare();

    struct DriveCase { float voicing; double pre, post; };
    // These cases fit a drive of voicing plus 6 dB, clamped to ±36 dB, with post gain the
    // reciprocal of pre gain: 1.9952623 × 0.5011872 ≈ 1.
    const DriveCase cases[] = {
        { 0.0f, 1.9952623, 0.5011872 },     // +6 dB
        { -6.0f, 1.0, 1.0 },                // 0 dB
        { 100.0f, 63.095734, 0.0158489 },   // clamped to +36 dB
        { -100.0f, 0.0158489, 63.095734 },  // clamped to -36 dB
    };

    for (auto& c : cases)
    {
        set ("kv_q735_voicing_sldr", c.voicing);
        juce::AudioBuffer<float> block (2, 512);

        for (int i = 0; i < 6; ++i)
        {
            block.clear();
            process (block);
        }

        EXPECT_NEAR (processor->preGainRamp->getTarget(), c.pre, 1.0e-5 * c.pre) << c.voicing;
        EXPECT_NEAR (processor->postGainRamp->getTarget(), c.post, 1.0e-5 * c.post) << c.voicing;
    }
}

TEST_F (BlockEntry, DriveRampLengthDependsOnTheBlockLength)
{
    // 44 ramp steps at 44.1 kHz; a block advances a fiftieth of its length in
    // whole steps, and blocks too short for one add up to a step every 50
    // samples (the block that settles the default drive counts too).
    struct RampCase { int blockSize; int blocksToTarget; };
    // For blocks of 32, the settling block plus 68 more make 69 × 32 = 2208 samples, the first
    // total past 44 × 50 = 2200. After 67 blocks the total is only 2176. Blocks of 1 need exactly
    // 2199 + 1 = 2200 samples, and 512 gives 10 steps a block, so it takes 5 blocks.
    const RampCase cases[] = { { 512, 5 }, { 64, 44 }, { 32, 68 }, { 1, 2199 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        SetUp();
        prepare (44100.0, 512);

        juce::AudioBuffer<float> block (2, c.blockSize);
        block.clear();
        process (block);   // settles the default drive

        set ("kv_q735_voicing_sldr", 30.0f);
        // Voicing 30 plus 6 dB gives 36 dB, which is the clamp, so the target is 10^(36/20) ≈
        // 63.1.
        const auto target = std::pow (10.0, 36.0 / 20.0);

        for (int i = 1; i <= c.blocksToTarget; ++i)
        {
            block.clear();
            process (block);

            if (i < c.blocksToTarget)
            {
                ASSERT_LT (processor->preGainRamp->getTarget(), target * 0.9999) << "block " << i;
            }
        }

        EXPECT_NEAR (processor->preGainRamp->getTarget(), target, 1.0e-6 * target);
    }
}

TEST_F (BlockEntry, ABlockBeforePreparationRunsAtTheConstructionSettings)
{
    // There is no prepare call, so the block runs at construction settings. A 0.5 sine has an RMS
    // of about 0.35 and must still come through above 0.1.
    auto block = TestSupport::sine<float> (2, 512, 440.0, 44100.0, 0.5);
    process (block);
    EXPECT_TRUE (allFinite (block));
    EXPECT_GT (block.getRMSLevel (0, 0, 512), 0.1f);

    auto longBlock = TestSupport::noise<float> (2, 2000);
    process (longBlock);
    EXPECT_TRUE (allFinite (longBlock));
}

TEST_F (BlockEntry, ShortAndOddBlocksKeepTheSignal)
{
    for (int blockSize : { 1, 7, 32, 512 })
    {
        SCOPED_TRACE (blockSize);
        SetUp();
        prepare (48000.0, 512);

        const auto input = TestSupport::sine<float> (2, 48000, 1000.0, 48000.0, 0.1);
        const auto output = processInBlocks (input, blockSize);

        ASSERT_TRUE (allFinite (output));

        // Defaults leave a 1 kHz tone within a fraction of a dB once settled.
        const auto in = input.getRMSLevel (0, 24000, 24000);
        const auto out = output.getRMSLevel (0, 24000, 24000);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (out / in), 0.0f, 0.5f);
    }
}

TEST_F (BlockEntry, BlocksLongerThanPreparedRunInPieces)
{
    const auto input = TestSupport::noise<float> (2, 1000);

    prepare (44100.0, 64);
    // The processor is prepared for 64 samples but gets 1000 at once. The result must match
    // 64-sample pieces bit for bit.
    const auto whole = processInBlocks (input, 1000);

    SetUp();
    prepare (44100.0, 64);
    const auto pieces = processInBlocks (input, 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (whole.getSample (c, i), pieces.getSample (c, i)) << c << ", " << i;
}

TEST_F (BlockEntry, ChannelsBeyondThePreparedOnesPassUntouched)
{
    // Input and output are set to mono while the buffer holds two channels.
    processor->setPlayConfigDetails (1, 1, 44100.0, 512);
    ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    prepare();

    auto block = TestSupport::noise<float> (2, 512);
    const auto original = block;
    process (block);

    EXPECT_TRUE (allFinite (block));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), original.getSample (1, i));
}
