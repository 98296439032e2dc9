// Module-wide constants: product texts, preset-file naming, state-tree tags,
// settings keys, parameter identifiers and the step and drift tables.
// Every one of them is defined in Constants.cpp, so their construction order
// is fixed by that one file and nothing here depends on another file's globals.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Product and storage texts
extern const juce::String productName;
extern const juce::String productFolderName;
extern const juce::String presetExtension;
extern const int presetExtensionLength;
extern const juce::String stateTreeType;
extern const juce::String paramTag;
extern const juce::String extraTag;

// Keys of the settings entries kept beside the parameters in the state tree
extern const juce::String versionKey;
extern const juce::String presetIndexKey;
extern const juce::String redDotStateKey;
extern const juce::String heightKey;
extern const juce::String widthKey;
extern const juce::String presetNameKey;
extern const juce::String ioMeterModeKey;
extern const juce::String labelModeKey;

// The keys above by how the plug-in reads their values: as numbers, or as text.
extern const std::array<const juce::String*, 6> numericSettingKeys;
extern const std::array<const juce::String*, 2> textSettingKeys;

// Parameter identifiers, in creation order
extern const juce::String kv_q735_infodump_btn;
extern const juce::String kv_q735_bypass_btn;
extern const juce::String kv_q735_pol_btn;
extern const juce::String kv_q735_os_btn;
extern const juce::String kv_q735_eq1act_btn;
extern const juce::String kv_q735_eq2act_btn;
extern const juce::String kv_q735_eq3act_btn;
extern const juce::String kv_q735_eq4act_btn;
extern const juce::String kv_q735_lbstp_btn;
extern const juce::String kv_q735_lmbstp_btn;
extern const juce::String kv_q735_mhbstp_btn;
extern const juce::String kv_q735_hbstp_btn;
extern const juce::String kv_q735_eq1freq_sldr;
extern const juce::String kv_q735_eq2freq_sldr;
extern const juce::String kv_q735_eq3freq_sldr;
extern const juce::String kv_q735_eq4freq_sldr;
extern const juce::String kv_q735_eq1gain_sldr;
extern const juce::String kv_q735_eq2gain_sldr;
extern const juce::String kv_q735_eq3gain_sldr;
extern const juce::String kv_q735_eq4gain_sldr;
extern const juce::String kv_q735_hammeractv_btn;
extern const juce::String kv_q735_voicing_sldr;
extern const juce::String kv_q735_hpactv_btn;
extern const juce::String kv_q735_hpf_sldr;
extern const juce::String kv_q735_lpactv_btn;
extern const juce::String kv_q735_lpf_btn;
extern const juce::String kv_q735_trgain_btn;
extern const juce::String kv_q735_outgain_btn;
extern const juce::String kv_q735_lbtype_sldr;
extern const juce::String kv_q735_lmbtype_sldr;
extern const juce::String kv_q735_mhbtype_sldr;
extern const juce::String kv_q735_hbtype_sldr;
extern const juce::String kv_q735_lsactv_btn;
extern const juce::String kv_q735_lsfreq_sldr;
extern const juce::String kv_q735_lsfgain_sldr;
extern const juce::String kv_q735_hsactv_btn;
extern const juce::String kv_q735_hsfreq_sldr;
extern const juce::String kv_q735_lsgain_sldr; // gain of the high shelf
extern const juce::String kv_q735_mix_sldr;
extern const juce::String kv_q735_dualmono_btn;
extern const juce::String kv_q735_hpfpos_btn;

// The 41 host parameters' identifiers above, in their order.
extern const std::array<const juce::String*, 41> hostParameterIds;

// The same text as kv_q735_bypass_btn; only parameter dispatch compares it.
extern const juce::String kv_q735_bypass_btn_dispatch;

// Identifiers that name no host parameter
extern const juce::String kv_q735_eq1stpfreq_sldr;
extern const juce::String kv_q735_eq2stpfreq_sldr;
extern const juce::String kv_q735_eq3stpfreq_sldr;
extern const juce::String kv_q735_eq4stpfreq_sldr;
extern const juce::String kv_q735_txemutype_sldr;
extern const juce::String kv_q735_txemu_sldr;

// Band step tables: the knob positions (nominal) and the frequencies used
extern const juce::Array<float> lbNominalSteps;
extern const juce::Array<float> lbSteppedFrequencies;
extern const juce::Array<float> lmbNominalSteps;
extern const juce::Array<float> lmbSteppedFrequencies;
extern const juce::Array<float> hmbNominalSteps;
extern const juce::Array<float> hmbSteppedFrequencies;
extern const juce::Array<float> hbNominalSteps;
extern const juce::Array<float> hbSteppedFrequencies;

// Band-gain drift: [lower, upper) pairs in dB and one amount (percent) per pair
extern const juce::Array<float> lbDriftRanges;
extern const juce::Array<float> lbDriftAmounts;
extern const juce::Array<float> lmbDriftRanges;
extern const juce::Array<float> lmbDriftAmounts;
extern const juce::Array<float> hmbDriftRanges;
extern const juce::Array<float> hmbDriftAmounts;
extern const juce::Array<float> hbDriftRanges;
extern const juce::Array<float> hbDriftAmounts;

// Stepped high-pass ("HP Freq" 0..12) and low-pass ("LP Freq" 0..8)
extern const juce::StringArray hpLabels;
extern const juce::Array<float> hpFrequencies;
extern const juce::Array<float> hpQs;
extern const juce::Array<float> hpQDrift;
extern const juce::StringArray lpLabels;
extern const juce::Array<float> lpFrequencies;
extern const juce::Array<float> lpQs;
extern const juce::Array<float> lpQDrift;

// Counts the characters of a UTF-8 text (a lead byte and its continuation bytes
// make one character).
int countUtf8Characters (const char* utf8);
