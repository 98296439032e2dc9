/*
 * Checks the processor's parameter set against an expected table, then checks how values become
 * text and how typed text becomes values again. Each test gets its own PluginProcessor through the
 * fixture. The fixture looks parameters up by ID in parameterTree and turns real-unit values into
 * the 0..1 form that the parameter calls take. The table drives the first test row by row in
 * creation order, while the text tests use chosen values per ID. One test shows a band gain's text
 * depending on its step switch, and typed texts are read while a TestSupport::DecimalCommaLocale
 * object exists.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "TestSupport.h"

namespace
{
    // One expected parameter: its ID, its display name, the four fields of its NormalisableRange,
    // and its default in real units rather than normalised.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        // An interval of 1 over 0..1 gives a two-state control, and a skew of 1 means no skew.
        // Example: "LP Freq" runs 0..8 in steps of 1 and defaults to 7, which normalises to 7/8.
        float minimum, maximum, interval, skew, defaultValue;
    };

    // The whole parameter set in creation order; "Bypass" is the one switch.
    const ParameterRow parameterTable[] = {
        { "kv_q735_infodump_btn",   "Dump Info",   0, 1, 1, 1, 0 },
        { "kv_q735_bypass_btn",     "Bypass",      0, 1, 1, 1, 0 },
        { "kv_q735_pol_btn",        "Polarity",    0, 1, 1, 1, 0 },
        { "kv_q735_os_btn",         "OS",          0, 1, 1, 1, 0 },
        { "kv_q735_eq1act_btn",     "LB SW",       0, 1, 1, 1, 1 },
        { "kv_q735_eq2act_btn",     "LMB SW",      0, 1, 1, 1, 1 },
        { "kv_q735_eq3act_btn",     "HMB SW",      0, 1, 1, 1, 1 },
        { "kv_q735_eq4act_btn",     "HB SW",       0, 1, 1, 1, 1 },
        { "kv_q735_lbstp_btn",      "LB Step SW",  0, 1, 1, 1, 1 },
        { "kv_q735_lmbstp_btn",     "LMB Step SW", 0, 1, 1, 1, 1 },
        { "kv_q735_mhbstp_btn",     "HMB Step SW", 0, 1, 1, 1, 1 },
        { "kv_q735_hbstp_btn",      "HB Step SW",  0, 1, 1, 1, 1 },
        { "kv_q735_eq1freq_sldr",   "LB Freq",     20, 420, 1, 0.4f, 20 },
        { "kv_q735_eq2freq_sldr",   "LMB Freq",    70, 1000, 1, 0.5f, 70 },
        { "kv_q735_eq3freq_sldr",   "HMB Freq",    800, 11500, 1, 0.65f, 800 },
        { "kv_q735_eq4freq_sldr",   "HB Freq",     2500, 18500, 1, 0.7f, 2500 },
        { "kv_q735_eq1gain_sldr",   "LB Gain",     -12, 12, 0.01f, 1, 0 },
        { "kv_q735_eq2gain_sldr",   "LMB Gain",    -12, 12, 0.01f, 1, 0 },
        { "kv_q735_eq3gain_sldr",   "HMB Gain",    -12, 12, 0.01f, 1, 0 },
        { "kv_q735_eq4gain_sldr",   "HB Gain",     -12, 12, 0.01f, 1.05f, 0 },
        { "kv_q735_hammeractv_btn", "Hammer SW",   0, 1, 1, 1, 0 },
        { "kv_q735_voicing_sldr",   "Voicing",     -100, 100, 0.1f, 1, 0 },
        { "kv_q735_hpactv_btn",     "HP SW",       0, 1, 1, 1, 1 },
        { "kv_q735_hpf_sldr",       "HP Freq",     0, 12, 1, 1, 1 },
        { "kv_q735_lpactv_btn",     "LP SW",       0, 1, 1, 1, 0 },
        { "kv_q735_lpf_btn",        "LP Freq",     0, 8, 1, 1, 7 },
        { "kv_q735_trgain_btn",     "Tremor Gain", 0, 1, 0.001f, 1, 0 },
        { "kv_q735_outgain_btn",    "Main Out",    -12, 12, 0.01f, 1, 0 },
        { "kv_q735_lbtype_sldr",    "LB Type",     0, 2, 1, 1, 0 },
        { "kv_q735_lmbtype_sldr",   "LMB Type",    0, 2, 1, 1, 0 },
        { "kv_q735_mhbtype_sldr",   "HMB Type",    0, 2, 1, 1, 0 },
        { "kv_q735_hbtype_sldr",    "HB Type",     0, 2, 1, 1, 0 },
        { "kv_q735_lsactv_btn",     "LS SW",       0, 1, 1, 1, 1 },
        { "kv_q735_lsfreq_sldr",    "LS Freq",     20, 5000, 1, 0.6f, 100 },
        { "kv_q735_lsfgain_sldr",   "LS Gain",     -0.5f, 1, 0.001f, 1, 0 },
        { "kv_q735_hsactv_btn",     "HS SW",       0, 1, 1, 1, 1 },
        { "kv_q735_hsfreq_sldr",    "HS Freq",     60, 18000, 1, 1, 10000 },
        { "kv_q735_lsgain_sldr",    "HS Gain",     -0.5f, 1, 0.001f, 1, 0 },
        { "kv_q735_mix_sldr",       "Mix",         0, 100, 1, 1, 0 },
        { "kv_q735_dualmono_btn",   "Dual Mono",   0, 100, 1, 1, 1 },
        { "kv_q735_hpfpos_btn",     "HPF",         0, 100, 1, 1, 1 },
    };

    // Owns a fresh processor per test, so values one test sets never reach the next.
    class ParametersTest : public ::testing::Test
    {
    protected:
        // Returns the parameter with that ID from the processor's tree; a failed lookup is
        // reported with the ID streamed into the message.
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor.parameterTree.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // Gives the text the parameter would show at a real-unit value without changing its
        // current value. The value is normalised through the parameter's own range and passed to
        // getText with 0 as the length limit.
        juce::String textOf (const juce::String& id, float value)
        {
            auto& p = parameter (id);
            return p.getText (p.convertTo0to1 (value), 0);
        }

        PluginProcessor processor;
    };
}

// Walks the table and the processor's parameter list in step, so a parameter that is added,
// dropped or moved fails at its index.
TEST_F (ParametersTest, TheSetInCreationOrder)
{
    const auto& parameters = processor.getParameters();
    // The host-visible list, the processor's parameterIds and hostParameterIds must all be as long
    // as the table. ASSERT stops here, so the loop never indexes past a shorter list.
    ASSERT_EQ (parameters.size(), (int) std::size (parameterTable));
    ASSERT_EQ (processor.parameterIds.size(), (int) std::size (parameterTable));
    ASSERT_EQ (hostParameterIds.size(), std::size (parameterTable));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // Every failure in this pass is labelled with the row's ID.
        SCOPED_TRACE (row.id);

        // getParameters holds base-class pointers, so each one is cast to the ranged type before
        // its range and ID are read.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (processor.parameterIds[i], row.id);
        EXPECT_EQ (*hostParameterIds[(size_t) i], row.id);
        // A limit of 100 characters is longer than every name in the table, so the full name is
        // compared.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());

        // Only Bypass is an AudioParameterBool. The other 0..1 switches are floats with a step of
        // 1, so each row must be exactly one of the two types.
        const bool isSwitch = juce::String (row.id) == "kv_q735_bypass_btn";
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr, isSwitch);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr, ! isSwitch);

        const auto& range = ranged->getNormalisableRange();
        // These are exact comparisons: the processor must build each range from the same float
        // values the table holds, e.g. skew 0.65f for "HMB Freq".
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // Both the declared default and the current value of a freshly made processor must map
        // back to the table's default. For example, "HS Freq" over 60..18000 with no skew must
        // come back as 10000.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getValue()), row.defaultValue);
    }
}

// Checks the text getText gives per ID at chosen values, independent of each parameter's current
// value.
TEST_F (ParametersTest, ValueTexts)
{
    struct TextCase { const char* id; float value; const char* text; };

    // Frequencies switch to a K form at 1000: band frequencies use one decimal (1050 shows "1.0K")
    // and shelf frequencies use two. The high-pass and low-pass steps map indexes to cut-off
    // labels, with "OFF" at index 0 and index 8 respectively. "HPF" shows Pre Hammer at 0 and Post
    // Hammer at both 1 and 100, and some switches show an empty or single-space text.
    const TextCase cases[] = {
        { "kv_q735_eq1freq_sldr", 420, "420" },       { "kv_q735_eq1freq_sldr", 20, "20" },
        { "kv_q735_eq2freq_sldr", 1000, "1.0K" },     { "kv_q735_eq2freq_sldr", 999, "999" },
        { "kv_q735_eq3freq_sldr", 1050, "1.0K" },     { "kv_q735_eq3freq_sldr", 1500, "1.5K" },
        { "kv_q735_eq4freq_sldr", 18500, "18.5K" },
        { "kv_q735_lsfreq_sldr", 100, "100" },        { "kv_q735_lsfreq_sldr", 1000, "1.00K" },
        { "kv_q735_hsfreq_sldr", 10000, "10.00K" },
        { "kv_q735_outgain_btn", -12, "-12.0dB" },    { "kv_q735_outgain_btn", 0, "0.0dB" },
        { "kv_q735_voicing_sldr", -100, "-100.0" },   { "kv_q735_voicing_sldr", 12.3f, "12.3" },
        { "kv_q735_mix_sldr", 50, "50%D" },
        { "kv_q735_hpf_sldr", 0, "OFF" },             { "kv_q735_hpf_sldr", 1, "20" },
        { "kv_q735_hpf_sldr", 12, "400" },
        { "kv_q735_lpf_btn", 0, "800" },              { "kv_q735_lpf_btn", 7, "20K" },
        { "kv_q735_lpf_btn", 8, "OFF" },
        { "kv_q735_lbtype_sldr", 0, "Punchx1" },      { "kv_q735_lbtype_sldr", 1, "Punchx2" },
        { "kv_q735_hbtype_sldr", 2, "Peak" },
        { "kv_q735_lsactv_btn", 1, "HS ON" },         { "kv_q735_lsactv_btn", 0, "HS OFF" },
        { "kv_q735_hsactv_btn", 1, "HS ON" },
        { "kv_q735_hpfpos_btn", 0, "Pre Hammer" },    { "kv_q735_hpfpos_btn", 1, "Post Hammer" },
        { "kv_q735_hpfpos_btn", 100, "Post Hammer" },
        { "kv_q735_hammeractv_btn", 1, "" },          { "kv_q735_dualmono_btn", 37, "" },
        { "kv_q735_infodump_btn", 1, " " },
        { "kv_q735_pol_btn", 1, "ON" },               { "kv_q735_os_btn", 0, "OFF" },
        { "kv_q735_trgain_btn", 0.5f, "0.50" },       { "kv_q735_lsfgain_sldr", -0.5f, "-0.50" },
        { "kv_q735_lsgain_sldr", 1, "1.00" },
        { "kv_q735_eq1gain_sldr", -3.5f, "-3.5" },    // "LB Step SW" is on by default
    };

    // The failure names the ID and the value, since several cases share an ID.
    for (auto& c : cases)
        EXPECT_EQ (textOf (c.id, c.value), c.text) << c.id << " at " << c.value;
}

// A band gain shows one decimal while its step switch is on (the default) and two once the switch
// is off; the stored value does not move.
TEST_F (ParametersTest, BandGainTextFollowsItsStepSwitch)
{
    auto& gain = parameter ("kv_q735_eq1gain_sldr");
    // setValueNotifyingHost takes a normalised value, so -3.5 dB is converted first.
    gain.setValueNotifyingHost (gain.convertTo0to1 (-3.5f));
    EXPECT_EQ (gain.getCurrentValueAsText(), "-3.5");

    parameter ("kv_q735_lbstp_btn").setValueNotifyingHost (0.0f);
    EXPECT_EQ (gain.getCurrentValueAsText(), "-3.50");
    // Only the text precision changed: the value still maps back to -3.5.
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValue()), -3.5f);

    // Another band's switch does not touch it.
    parameter ("kv_q735_lmbstp_btn").setValueNotifyingHost (1.0f);
    EXPECT_EQ (gain.getCurrentValueAsText(), "-3.50");
    // The second band's gain sits at its default 0 with its own step switch on, so it shows one
    // decimal.
    EXPECT_EQ (parameter ("kv_q735_eq2gain_sldr").getCurrentValueAsText(), "0.0");
}

// Checks that getValueForText reads back the forms the value texts show, plus looser spellings,
// and that unreadable text leaves the value where it is.
TEST_F (ParametersTest, TypedTextsReadTheFormTheValueTextShows)
{
    struct TypedCase { const char* id; const char* text; float value; };

    // Unit case and spaces around units do not matter, and K or k multiplies by 1000. Out-of-range
    // numbers are clamped: "30K" gives the 18500 maximum and "250" gives Voicing's 100. Names map
    // to their index, and a number typed for a labelled step picks the nearest label: "125Hz" is
    // step 8 of the high-pass.
    const TypedCase cases[] = {
        { "kv_q735_eq4freq_sldr", "12K", 12000.0f },
        { "kv_q735_eq4freq_sldr", "12.5k", 12500.0f },
        { "kv_q735_eq3freq_sldr", "1.5K", 1500.0f },
        { "kv_q735_eq3freq_sldr", " 1.5 kHz ", 1500.0f },
        { "kv_q735_eq3freq_sldr", "2000Hz", 2000.0f },
        { "kv_q735_eq1freq_sldr", "420", 420.0f },
        { "kv_q735_eq4freq_sldr", "30K", 18500.0f },          // brought into the range
        { "kv_q735_lsfreq_sldr", "1.00K", 1000.0f },
        { "kv_q735_hsfreq_sldr", "10.00K", 10000.0f },
        { "kv_q735_eq1gain_sldr", "6.5dB", 6.5f },
        { "kv_q735_eq1gain_sldr", "  -2.25 dB", -2.25f },
        { "kv_q735_eq4gain_sldr", "-3.50", -3.5f },
        { "kv_q735_outgain_btn", "-12.0dB", -12.0f },
        { "kv_q735_outgain_btn", "3 DB", 3.0f },
        { "kv_q735_mix_sldr", "50%D", 50.0f },
        { "kv_q735_mix_sldr", "25 %", 25.0f },
        { "kv_q735_mix_sldr", "1e1", 10.0f },
        { "kv_q735_voicing_sldr", "250", 100.0f },
        { "kv_q735_trgain_btn", "0.25", 0.25f },
        { "kv_q735_pol_btn", "ON", 1.0f },
        { "kv_q735_eq1act_btn", "off", 0.0f },
        { "kv_q735_lbtype_sldr", "Peak", 2.0f },
        { "kv_q735_hbtype_sldr", "Punchx2", 1.0f },
        { "kv_q735_lsactv_btn", "HS OFF", 0.0f },
        { "kv_q735_hpfpos_btn", "Pre Hammer", 0.0f },
        { "kv_q735_hpf_sldr", "OFF", 0.0f },
        { "kv_q735_hpf_sldr", "400", 12.0f },
        { "kv_q735_hpf_sldr", "125Hz", 8.0f },
        { "kv_q735_hpf_sldr", "100", 7.0f },                   // the nearest label, 90
        { "kv_q735_lpf_btn", "3.5K", 1.0f },
        { "kv_q735_lpf_btn", "20k", 7.0f },
        { "kv_q735_lpf_btn", "OFF", 8.0f },
        { "kv_q735_lpf_btn", "12000", 5.0f },                  // the nearest label, 10K
    };

    // Texts that name no value leave the parameter where it is.
    const char* const unchanged[][2] = {
        { "kv_q735_eq4freq_sldr", "abc" },         { "kv_q735_eq3freq_sldr", "" },
        { "kv_q735_eq3freq_sldr", "1.5K dB" },     { "kv_q735_eq1gain_sldr", "6.5 apples" },
        { "kv_q735_eq1gain_sldr", "1.5K" },        { "kv_q735_mix_sldr", "fifty" },
        { "kv_q735_voicing_sldr", "1e999" },       { "kv_q735_outgain_btn", "nan" },
        { "kv_q735_hpf_sldr", "ON" },              { "kv_q735_lbtype_sldr", "Bell" },
        { "kv_q735_pol_btn", "maybe" },            { "kv_q735_lpf_btn", "1,5K" },
    };

    // The locale object stays alive through both loops, so every case, including "1,5K" among the
    // unreadable ones, is read while it exists.
    TestSupport::DecimalCommaLocale locale;

    for (auto& c : cases)
    {
        auto& p = parameter (c.id);
        // The parsed value is normalised. It is mapped back to real units and compared within
        // 0.001 to allow for rounding in the skewed mappings.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.value, 1.0e-3f) << c.id << " '" << c.text << "'";
    }

    for (auto& c : unchanged)
    {
        auto& p = parameter (c[0]);
        // Puts the parameter on a value its range can hold by mapping 0.6 to real units and back.
        // Example: the high-pass steps 0..12 give 7.2, which snaps to 7 and is stored as 7/12.
        p.setValueNotifyingHost (p.convertTo0to1 (p.convertFrom0to1 (0.6f)));
        const auto before = p.getValue();
        // Unreadable text must give back the current normalised value.
        EXPECT_NEAR (p.getValueForText (c[1]), before, 1.0e-6f) << c[0] << " '" << c[1] << "'";
    }
}
