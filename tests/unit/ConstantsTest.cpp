/*
 * Pins the project's constants: the names and tags used in saved state, the UTF-8 character
 * counter, the lengths of the band, drift and filter tables, chosen values inside them, and the
 * way each drift table splits the gain range. A change to any table shows up as a failure that
 * names the table.
 */
#include <gtest/gtest.h>

#include "core/Constants.h"

TEST (Constants, Texts)
{
    EXPECT_EQ (productName, "Q735 Velmora");
    EXPECT_EQ (productFolderName, "Q735 Velmora");
    EXPECT_EQ (presetExtension, ".Q735Preset");
    // The extension's length in characters, 11, matches the eleven characters of ".Q735Preset".
    EXPECT_EQ (presetExtensionLength, 11);
    EXPECT_EQ (stateTreeType, "Q735");
    EXPECT_EQ (paramTag, "PARAM");
    EXPECT_EQ (extraTag, "EXTRA");
    // The dispatch identifier is the bypass identifier itself, not a separate one.
    EXPECT_EQ (kv_q735_bypass_btn_dispatch, kv_q735_bypass_btn);
    EXPECT_EQ (kv_q735_lsgain_sldr, "kv_q735_lsgain_sldr");
}

TEST (Constants, CharacterCountOfUtf8Text)
{
    // Counts characters, not bytes: the multi-byte cases are longer in bytes than their expected
    // counts.
    EXPECT_EQ (countUtf8Characters (""), 0);
    EXPECT_EQ (countUtf8Characters ("abc"), 3);
    EXPECT_EQ (countUtf8Characters ("\xc3\xa9t\xc3\xa9"), 3);          // two-byte characters
    EXPECT_EQ (countUtf8Characters ("\xe2\x82\xac\xf0\x9f\x8e\xb5"), 2);  // three- and four-byte
}

TEST (Constants, TableLengths)
{
    struct Length { const char* name; int actual, expected; };

    // Each entry carries its table's name for the failure message; within a band, the nominal and
    // stepped tables match in length, and every drift range table is twice as long as its amount
    // table.
    const Length lengths[] = {
        { "lbNominalSteps", lbNominalSteps.size(), 14 },   { "lbSteppedFrequencies", lbSteppedFrequencies.size(), 14 },
        { "lmbNominalSteps", lmbNominalSteps.size(), 14 }, { "lmbSteppedFrequencies", lmbSteppedFrequencies.size(), 14 },
        { "hmbNominalSteps", hmbNominalSteps.size(), 10 }, { "hmbSteppedFrequencies", hmbSteppedFrequencies.size(), 10 },
        { "hbNominalSteps", hbNominalSteps.size(), 9 },    { "hbSteppedFrequencies", hbSteppedFrequencies.size(), 9 },
        { "lbDriftRanges", lbDriftRanges.size(), 8 },      { "lbDriftAmounts", lbDriftAmounts.size(), 4 },
        { "lmbDriftRanges", lmbDriftRanges.size(), 6 },    { "lmbDriftAmounts", lmbDriftAmounts.size(), 3 },
        { "hmbDriftRanges", hmbDriftRanges.size(), 6 },    { "hmbDriftAmounts", hmbDriftAmounts.size(), 3 },
        { "hbDriftRanges", hbDriftRanges.size(), 14 },     { "hbDriftAmounts", hbDriftAmounts.size(), 7 },
        { "hpLabels", hpLabels.size(), 13 },               { "hpFrequencies", hpFrequencies.size(), 13 },
        { "hpQs", hpQs.size(), 13 },                       { "hpQDrift", hpQDrift.size(), 13 },
        { "lpLabels", lpLabels.size(), 9 },                { "lpFrequencies", lpFrequencies.size(), 9 },
        { "lpQs", lpQs.size(), 9 },                        { "lpQDrift", lpQDrift.size(), 9 },
    };

    for (auto& l : lengths)
        EXPECT_EQ (l.actual, l.expected) << l.name;
}

TEST (Constants, SpotValues)
{
    EXPECT_EQ (hpLabels[0], "OFF");
    // Index 0 of the high-pass tables is its off setting: frequency 0 and no Q drift.
    EXPECT_EQ (hpFrequencies[0], 0.0f);
    EXPECT_EQ (hpQDrift[0], 0.0f);
    EXPECT_EQ (hpLabels[12], "400");
    EXPECT_EQ (hpFrequencies[12], 392.0f);

    EXPECT_EQ (lpLabels[8], "OFF");
    // The low-pass off setting is its last entry, at 20000 with a Q of 0.707, while entry 7 sits
    // just below.
    EXPECT_EQ (lpFrequencies[8], 20000.0f);
    EXPECT_EQ (lpQs[8], 0.707f);
    EXPECT_EQ (lpLabels[7], "20K");
    EXPECT_EQ (lpFrequencies[7], 19850.21f);

    EXPECT_EQ (lbSteppedFrequencies[0], 21.213f);
    EXPECT_EQ (lmbSteppedFrequencies[6], 196.726f);
    EXPECT_EQ (hbSteppedFrequencies[8], 18500.0f);
    EXPECT_EQ (hbNominalSteps[8], 18000.0f);

    // The HMB tables agree only at 800, 9500 and 11500.
    for (int i = 0; i < hmbNominalSteps.size(); ++i)
        EXPECT_EQ (hmbNominalSteps[i] == hmbSteppedFrequencies[i], i == 0 || i >= 8) << i;
}

// Each drift amount owns a pair of range bounds, so for the low band 4 amounts need 8 bounds; the
// bounds start at -100, end at 100, and each pair's upper bound equals the next pair's lower
// bound.
TEST (Constants, DriftRangesCoverEveryGainWithoutGaps)
{
    const juce::Array<float>* tables[][2] = {
        { &lbDriftRanges, &lbDriftAmounts }, { &lmbDriftRanges, &lmbDriftAmounts },
        { &hmbDriftRanges, &hmbDriftAmounts }, { &hbDriftRanges, &hbDriftAmounts },
    };

    for (auto& t : tables)
    {
        const auto& ranges = *t[0];
        // An odd count or a mismatch would throw off the pair walk below, so this check stops the
        // case first.
        ASSERT_EQ (ranges.size(), 2 * t[1]->size());
        EXPECT_EQ (ranges.getFirst(), -100.0f);
        EXPECT_EQ (ranges.getLast(), 100.0f);

        // i takes the values 1, 3 and 5 for 8 bounds, comparing entries 1 and 2, 3 and 4, and 5
        // and 6: the joins between neighbouring pairs.
        for (int i = 1; i + 1 < ranges.size(); i += 2)
            EXPECT_EQ (ranges[i], ranges[i + 1]);
    }
}
