/*
 * Defines the global constants declared in Constants.h: product and preset-file texts, state-tree
 * tags, settings keys, parameter identifiers, and the tables for band steps, gain drift and the
 * stepped high-pass and low-pass filters. All are namespace-scope objects built at static
 * initialisation in the order written here. That order matters where one constant depends on
 * another, as presetExtensionLength does on presetExtension. The pointer arrays group keys and
 * identifiers by how they are used. The tables are parallel arrays read by index in dispatch and
 * drift code, so entries that belong together must share a position.
 */
#include "Constants.h"

// Counts every byte that is not a continuation byte (bit pattern 10xxxxxx), so each multi-byte
// sequence counts once. For example, a two-byte character followed by one ASCII letter is 3 bytes
// but gives 2. The text must end in a zero byte.
int countUtf8Characters (const char* utf8)
{
    int count = 0;

    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
        if ((*p & 0xc0) != 0x80)   // continuation bytes belong to the character before them
            ++count;

    return count;
}

const juce::String productName       { "Q735 Velmora" };
const juce::String productFolderName { "Q735 Velmora" };
const juce::String presetExtension   { ".Q735Preset" };
// Built at static initialisation from presetExtension, so presetExtension must stay defined above
// this line in this file. The count is in characters, not bytes.
const int presetExtensionLength = countUtf8Characters (presetExtension.toRawUTF8());
const juce::String stateTreeType     { "Q735" };
const juce::String paramTag          { "PARAM" };
const juce::String extraTag          { "EXTRA" };

const juce::String versionKey     { "kv_q735_version" };
const juce::String presetIndexKey { "kv_q735_presetindex" };
const juce::String redDotStateKey { "kv_q735_reddotstate" };
const juce::String heightKey      { "kv_q735_height" };
const juce::String widthKey       { "kv_q735_width" };
const juce::String presetNameKey  { "kv_q735_presetname" };
const juce::String ioMeterModeKey { "kv_q735_iometermode_btn" };
const juce::String labelModeKey   { "kv_q735_glabel_btn" };

// Holds pointers to the key strings defined above, which are therefore constructed first. Each of
// the eight settings keys appears in exactly one of the two arrays: six here and two in
// textSettingKeys.
const std::array<const juce::String*, 6> numericSettingKeys {
    &presetIndexKey, &redDotStateKey, &widthKey, &heightKey, &ioMeterModeKey, &labelModeKey
};

const std::array<const juce::String*, 2> textSettingKeys { &presetNameKey, &versionKey };

const juce::String kv_q735_infodump_btn   { "kv_q735_infodump_btn" };
const juce::String kv_q735_bypass_btn     { "kv_q735_bypass_btn" };
const juce::String kv_q735_pol_btn        { "kv_q735_pol_btn" };
const juce::String kv_q735_os_btn         { "kv_q735_os_btn" };
const juce::String kv_q735_eq1act_btn     { "kv_q735_eq1act_btn" };
const juce::String kv_q735_eq2act_btn     { "kv_q735_eq2act_btn" };
const juce::String kv_q735_eq3act_btn     { "kv_q735_eq3act_btn" };
const juce::String kv_q735_eq4act_btn     { "kv_q735_eq4act_btn" };
const juce::String kv_q735_lbstp_btn      { "kv_q735_lbstp_btn" };
const juce::String kv_q735_lmbstp_btn     { "kv_q735_lmbstp_btn" };
const juce::String kv_q735_mhbstp_btn     { "kv_q735_mhbstp_btn" };
const juce::String kv_q735_hbstp_btn      { "kv_q735_hbstp_btn" };
const juce::String kv_q735_eq1freq_sldr   { "kv_q735_eq1freq_sldr" };
const juce::String kv_q735_eq2freq_sldr   { "kv_q735_eq2freq_sldr" };
const juce::String kv_q735_eq3freq_sldr   { "kv_q735_eq3freq_sldr" };
const juce::String kv_q735_eq4freq_sldr   { "kv_q735_eq4freq_sldr" };
const juce::String kv_q735_eq1gain_sldr   { "kv_q735_eq1gain_sldr" };
const juce::String kv_q735_eq2gain_sldr   { "kv_q735_eq2gain_sldr" };
const juce::String kv_q735_eq3gain_sldr   { "kv_q735_eq3gain_sldr" };
const juce::String kv_q735_eq4gain_sldr   { "kv_q735_eq4gain_sldr" };
const juce::String kv_q735_hammeractv_btn { "kv_q735_hammeractv_btn" };
const juce::String kv_q735_voicing_sldr   { "kv_q735_voicing_sldr" };
const juce::String kv_q735_hpactv_btn     { "kv_q735_hpactv_btn" };
const juce::String kv_q735_hpf_sldr       { "kv_q735_hpf_sldr" };
const juce::String kv_q735_lpactv_btn     { "kv_q735_lpactv_btn" };
const juce::String kv_q735_lpf_btn        { "kv_q735_lpf_btn" };
const juce::String kv_q735_trgain_btn     { "kv_q735_trgain_btn" };
const juce::String kv_q735_outgain_btn    { "kv_q735_outgain_btn" };
const juce::String kv_q735_lbtype_sldr    { "kv_q735_lbtype_sldr" };
const juce::String kv_q735_lmbtype_sldr   { "kv_q735_lmbtype_sldr" };
const juce::String kv_q735_mhbtype_sldr   { "kv_q735_mhbtype_sldr" };
const juce::String kv_q735_hbtype_sldr    { "kv_q735_hbtype_sldr" };
const juce::String kv_q735_lsactv_btn     { "kv_q735_lsactv_btn" };
const juce::String kv_q735_lsfreq_sldr    { "kv_q735_lsfreq_sldr" };
const juce::String kv_q735_lsfgain_sldr   { "kv_q735_lsfgain_sldr" };
const juce::String kv_q735_hsactv_btn     { "kv_q735_hsactv_btn" };
const juce::String kv_q735_hsfreq_sldr    { "kv_q735_hsfreq_sldr" };
const juce::String kv_q735_lsgain_sldr    { "kv_q735_lsgain_sldr" };
const juce::String kv_q735_mix_sldr       { "kv_q735_mix_sldr" };
const juce::String kv_q735_dualmono_btn   { "kv_q735_dualmono_btn" };
const juce::String kv_q735_hpfpos_btn     { "kv_q735_hpfpos_btn" };

// Dispatch.cpp indexes this array by its Target enumeration and checks only the count (hpfpos + 1
// == 41). The order of these entries must therefore match that enumeration entry for entry.
const std::array<const juce::String*, 41> hostParameterIds {
    &kv_q735_infodump_btn, &kv_q735_bypass_btn, &kv_q735_pol_btn, &kv_q735_os_btn,
    &kv_q735_eq1act_btn, &kv_q735_eq2act_btn, &kv_q735_eq3act_btn, &kv_q735_eq4act_btn,
    &kv_q735_lbstp_btn, &kv_q735_lmbstp_btn, &kv_q735_mhbstp_btn, &kv_q735_hbstp_btn,
    &kv_q735_eq1freq_sldr, &kv_q735_eq2freq_sldr, &kv_q735_eq3freq_sldr, &kv_q735_eq4freq_sldr,
    &kv_q735_eq1gain_sldr, &kv_q735_eq2gain_sldr, &kv_q735_eq3gain_sldr, &kv_q735_eq4gain_sldr,
    &kv_q735_hammeractv_btn, &kv_q735_voicing_sldr, &kv_q735_hpactv_btn, &kv_q735_hpf_sldr,
    &kv_q735_lpactv_btn, &kv_q735_lpf_btn, &kv_q735_trgain_btn, &kv_q735_outgain_btn,
    &kv_q735_lbtype_sldr, &kv_q735_lmbtype_sldr, &kv_q735_mhbtype_sldr, &kv_q735_hbtype_sldr,
    &kv_q735_lsactv_btn, &kv_q735_lsfreq_sldr, &kv_q735_lsfgain_sldr, &kv_q735_hsactv_btn,
    &kv_q735_hsfreq_sldr, &kv_q735_lsgain_sldr, &kv_q735_mix_sldr, &kv_q735_dualmono_btn,
    &kv_q735_hpfpos_btn
};

// A separate object with the same text as kv_q735_bypass_btn, so comparisons by value give the
// same result for either one.
const juce::String kv_q735_bypass_btn_dispatch { "kv_q735_bypass_btn" };

// None of these six is in hostParameterIds; Dispatch.cpp reaches the last two through its own
// targets, which follow the host parameters.
const juce::String kv_q735_eq1stpfreq_sldr { "kv_q735_eq1stpfreq_sldr" };
const juce::String kv_q735_eq2stpfreq_sldr { "kv_q735_eq2stpfreq_sldr" };
const juce::String kv_q735_eq3stpfreq_sldr { "kv_q735_eq3stpfreq_sldr" };
const juce::String kv_q735_eq4stpfreq_sldr { "kv_q735_eq4stpfreq_sldr" };
const juce::String kv_q735_txemutype_sldr  { "kv_q735_txemutype_sldr" };
const juce::String kv_q735_txemu_sldr      { "kv_q735_txemu_sldr" };

// Each band's nominal and stepped tables have equal lengths and are paired by index. When a band's
// step switch is on, dispatch snaps its frequency to the nearest stepped entry. For example, 45 in
// the low band becomes 42.
const juce::Array<float> lbNominalSteps       { 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 100.0f, 120.0f, 150.0f, 180.0f, 200.0f, 300.0f, 400.0f };
const juce::Array<float> lbSteppedFrequencies { 21.213f, 30.0f, 42.0f, 49.0f, 59.113f, 69.0f, 81.457f, 99.0f, 117.015f, 144.0f, 173.601f, 191.0f, 298.0f, 420.0f };

const juce::Array<float> lmbNominalSteps       { 70.0f, 80.0f, 90.0f, 125.0f, 150.0f, 180.0f, 200.0f, 240.0f, 250.0f, 290.0f, 400.0f, 500.0f, 700.0f, 1000.0f };
const juce::Array<float> lmbSteppedFrequencies { 71.0f, 81.01f, 91.601f, 124.0f, 145.0f, 182.0f, 196.726f, 239.601f, 245.601f, 290.601f, 382.651f, 510.0f, 690.0f, 990.0f };

const juce::Array<float> hmbNominalSteps       { 800.0f, 1000.0f, 1500.0f, 2000.0f, 2500.0f, 3000.0f, 5000.0f, 8000.0f, 9500.0f, 11500.0f };
const juce::Array<float> hmbSteppedFrequencies { 800.0f, 1100.0f, 1600.0f, 1956.528f, 2460.0f, 3150.0f, 4980.0f, 8200.0f, 9500.0f, 11500.0f };

const juce::Array<float> hbNominalSteps       { 2500.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f, 9000.0f, 12000.0f, 15000.0f, 18000.0f };
const juce::Array<float> hbSteppedFrequencies { 2520.0f, 3770.0f, 5020.0f, 6240.0f, 6693.0f, 8924.0f, 11898.0f, 14950.0f, 18500.0f };

// Gain bounds in dB, stored flat as two entries per [lower, upper) range, with one amount per
// range in the next table. Each ranges table is twice as long as its amounts table. A gain of 4 dB
// falls in [3, 6) and takes 0.25.
const juce::Array<float> lbDriftRanges  { -100.0f, 3.0f, 3.0f, 6.0f, 6.0f, 9.0f, 9.0f, 100.0f };
const juce::Array<float> lbDriftAmounts { 0.35f, 0.25f, 0.15f, 0.1f };

const juce::Array<float> lmbDriftRanges  { -100.0f, 6.0f, 6.0f, 9.0f, 9.0f, 100.0f };
const juce::Array<float> lmbDriftAmounts { 0.25f, 0.35f, 0.4f };

const juce::Array<float> hmbDriftRanges  { -100.0f, 9.0f, 9.0f, 11.0f, 11.0f, 100.0f };
const juce::Array<float> hmbDriftAmounts { 0.4f, 0.5f, 0.65f };

// Seven ranges for the high band; a gain of 9.5 dB falls in [9, 10) and takes the fifth amount,
// 6.0.
const juce::Array<float> hbDriftRanges  { -100.0f, 3.0f, 3.0f, 4.0f, 4.0f, 7.0f, 7.0f, 9.0f, 9.0f, 10.0f, 10.0f, 11.0f, 11.0f, 100.0f };
const juce::Array<float> hbDriftAmounts { 0.63f, 2.0f, 4.5f, 4.8f, 6.0f, 7.0f, 8.0f };

// Thirteen entries per table, indexed by the high-pass step 0..12; the label, cutoff, Q and
// Q-drift amount of one step share an index. Step 0 is the off position, with a cutoff of 0 and a
// drift amount of 0.
const juce::StringArray hpLabels { "OFF", "20", "30", "40", "50", "70", "80", "90", "125", "160", "190", "250", "400" };
const juce::Array<float> hpFrequencies { 0.0f, 20.0f, 32.0f, 41.0f, 51.0f, 70.0f, 79.03f, 92.5f, 124.0f, 157.181f, 187.793f, 248.725f, 392.0f };
const juce::Array<float> hpQs { 0.707f, 1.11f, 1.01f, 0.97f, 0.86f, 0.82f, 0.82f, 0.8025f, 0.78f, 0.7275f, 0.715f, 0.715f, 0.7077f };
const juce::Array<float> hpQDrift { 0.0f, 1.99f, 1.99f, 1.55f, 1.55f, 1.55f, 1.55f, 1.55f, 0.99f, 0.99f, 0.901f, 0.901f, 0.901f };

// Nine entries per table, indexed by the low-pass step 0..8; here the off position is the last
// step and keeps a 20000 Hz cutoff.
const juce::StringArray lpLabels { "800", "3.5K", "5K", "6K", "8K", "10K", "15K", "20K", "OFF" };
const juce::Array<float> lpFrequencies { 815.803f, 3547.531f, 5040.357f, 5972.597f, 7850.0f, 9849.112f, 15100.415f, 19850.21f, 20000.0f };
const juce::Array<float> lpQs { 0.7114f, 0.7135f, 0.71f, 0.7077f, 0.7077f, 0.709f, 0.709f, 0.6965f, 0.707f };
const juce::Array<float> lpQDrift { 1.99f, 1.99f, 1.99f, 1.99f, 1.55f, 1.55f, 0.99f, 0.99f, 0.99f };
