// The 41 host parameters, in creation order.
#include "PluginProcessor.h"
#include "ParameterTexts.h"

using namespace ParameterTexts;

// Builds one float parameter from the given range and text functions, appends its id to
// parameterIds, and adds it to layout. The parameter's default is whatever mirror holds at this
// moment, so the mirror members must already carry their initial values when the layout is built.
void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, juce::String name, std::atomic<float>& mirror,
                                         float minimum, float maximum, float interval, float skew,
                                         std::function<juce::String (float, int)> valueToText,
                                         std::function<std::optional<float> (const juce::String&)> textToValue,
                                         Steps steps)
{
    // The constructor adds a listener for each id collected here, so a parameter created without
    // passing through this call must add its id by hand.
    parameterIds.add (id);

    // The final false leaves the skew asymmetric: the skew bends the whole range from minimum to
    // maximum rather than around its centre.
    const juce::NormalisableRange<float> range (minimum, maximum, interval, skew, false);

    // A text that names no value gives the parameter's current value, which
    // the framework then sets again: typing nonsense changes nothing.
    auto created = std::make_shared<const juce::AudioParameterFloat*> (nullptr);

    // The lambda has to exist before the parameter it falls back on, so it holds a shared slot
    // that is filled in once the parameter is built. Copies of the lambda made by the framework
    // share that slot.
    auto valueFromText = [created, read = std::move (textToValue)] (const juce::String& text)
    {
        if (const auto value = read (text))
            return *value;

        // This is only reached before the slot is filled, or when read gives nothing; in the first
        // case, zero is returned.
        return *created != nullptr ? (*created)->get() : 0.0f;
    };

    // Every parameter uses version 1 of its id.
    const juce::ParameterID parameterId { id, 1 };
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel ({})
                                .withCategory (juce::AudioProcessorParameter::genericParameter)
                                .withStringFromValueFunction (std::move (valueToText))
                                .withValueFromStringFunction (std::move (valueFromText));

    std::unique_ptr<juce::AudioParameterFloat> parameter;

    if (steps == Steps::discrete)
    {
        // SteppedParameter takes exactly the same arguments as the plain parameter, so only the
        // class differs between the two branches.
        parameter = std::make_unique<SteppedParameter> (parameterId, name, range, mirror.load(), attributes);
    }
    else
    {
        parameter = std::make_unique<juce::AudioParameterFloat> (parameterId, name, range, mirror.load(), attributes);
    }

    *created = parameter.get();
    // The slot is filled before this move, because the unique pointer is empty afterwards; the raw
    // pointer stays valid because the layout now owns the parameter.
    layout.add (std::move (parameter));
}

// Called from the constructor's initializer list, while parameterTree is being built. It therefore
// relies on parameterMirror and parameterIds being usable at that point.
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto& m = parameterMirror;
    const auto discrete = Steps::discrete;

    // Each gain text captures a reference to its band's Step SW mirror, so the shown decimals
    // follow the switch's live value. The mirror lives as long as the processor that owns the
    // parameters.
    const auto gainText = [] (const std::atomic<float>& stepSwitch)
    {
        return [&stepSwitch] (float value, int) { return bandGainText (value, stepSwitch); };
    };

    // A two-position parameter whose text is always a single space, read back as a plain number.
    addFloatParameter (layout, kv_q735_infodump_btn, "Dump Info", m.infodump, 0.0f, 1.0f, 1.0f, 1.0f, dumpInfoText, readNumber, discrete);

    // Bypass is an AudioParameterBool made without addFloatParameter, so its id is recorded here
    // by hand to get a listener like the rest.
    parameterIds.add (kv_q735_bypass_btn);
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { kv_q735_bypass_btn, 1 }, "Bypass", m.bypass.load() != 0.0f,
        juce::AudioParameterBoolAttributes().withLabel ({}).withCategory (juce::AudioProcessorParameter::genericParameter)));

    addFloatParameter (layout, kv_q735_pol_btn,    "Polarity",    m.pol,    0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_os_btn,     "OS",          m.os,     0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_eq1act_btn, "LB SW",       m.eq1act, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_eq2act_btn, "LMB SW",      m.eq2act, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_eq3act_btn, "HMB SW",      m.eq3act, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_eq4act_btn, "HB SW",       m.eq4act, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_lbstp_btn,  "LB Step SW",  m.lbstp,  0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_lmbstp_btn, "LMB Step SW", m.lmbstp, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_mhbstp_btn, "HMB Step SW", m.mhbstp, 0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);
    addFloatParameter (layout, kv_q735_hbstp_btn,  "HB Step SW",  m.hbstp,  0.0f, 1.0f, 1.0f, 1.0f, onOffText, readOnOff, discrete);

    // A skew below 1 gives more of the control's travel to the low end; the narrower ranges use
    // the stronger skews (0.4 for 20 to 420 Hz).
    addFloatParameter (layout, kv_q735_eq1freq_sldr, "LB Freq",  m.eq1freq, 20.0f,  420.0f,   1.0f, 0.4f,  bandFrequencyText, readFrequency);
    addFloatParameter (layout, kv_q735_eq2freq_sldr, "LMB Freq", m.eq2freq, 70.0f,  1000.0f,  1.0f, 0.5f,  bandFrequencyText, readFrequency);
    addFloatParameter (layout, kv_q735_eq3freq_sldr, "HMB Freq", m.eq3freq, 800.0f, 11500.0f, 1.0f, 0.65f, bandFrequencyText, readFrequency);
    addFloatParameter (layout, kv_q735_eq4freq_sldr, "HB Freq",  m.eq4freq, 2500.0f, 18500.0f, 1.0f, 0.7f, bandFrequencyText, readFrequency);

    // The band gain limits are read once, from the mirror's initial values of -12 and 12. Later
    // changes to those mirror members do not alter the ranges.
    const auto gainMin = m.bandGainMin.load(), gainMax = m.bandGainMax.load();
    addFloatParameter (layout, kv_q735_eq1gain_sldr, "LB Gain",  m.eq1gain, gainMin, gainMax, 0.01f, 1.0f,  gainText (m.lbstp),  readDecibels);
    addFloatParameter (layout, kv_q735_eq2gain_sldr, "LMB Gain", m.eq2gain, gainMin, gainMax, 0.01f, 1.0f,  gainText (m.lmbstp), readDecibels);
    addFloatParameter (layout, kv_q735_eq3gain_sldr, "HMB Gain", m.eq3gain, gainMin, gainMax, 0.01f, 1.0f,  gainText (m.mhbstp), readDecibels);
    // HB Gain alone has a skew slightly above 1, which gives a little more travel to the top of
    // its range.
    addFloatParameter (layout, kv_q735_eq4gain_sldr, "HB Gain",  m.eq4gain, gainMin, gainMax, 0.01f, 1.05f, gainText (m.hbstp),  readDecibels);

    // Hammer SW shows no text at all, yet still reads back typed numbers.
    addFloatParameter (layout, kv_q735_hammeractv_btn, "Hammer SW", m.hammeractv, 0.0f, 1.0f, 1.0f, 1.0f, emptyText, readNumber, discrete);
    // Voicing takes its limits from the mirror's initial -100 and 100, in steps of 0.1.
    addFloatParameter (layout, kv_q735_voicing_sldr, "Voicing", m.voicing, m.voicingMin.load(), m.voicingMax.load(), 0.1f, 1.0f, voicingText, readNumber);
    addFloatParameter (layout, kv_q735_hpactv_btn, "HP SW",       m.hpactv, 0.0f, 1.0f,  1.0f,   1.0f, onOffText, readOnOff, discrete);
    // The value is a position, not a frequency: hpFrequencyText looks it up in hpLabels, and
    // readHpFrequency gives a position back.
    addFloatParameter (layout, kv_q735_hpf_sldr,   "HP Freq",     m.hpf,    0.0f, 12.0f, 1.0f,   1.0f, hpFrequencyText, readHpFrequency, discrete);
    addFloatParameter (layout, kv_q735_lpactv_btn, "LP SW",       m.lpactv, 0.0f, 1.0f,  1.0f,   1.0f, onOffText, readOnOff, discrete);
    // Like HP Freq, positions 0 to 8 index lpLabels.
    addFloatParameter (layout, kv_q735_lpf_btn,    "LP Freq",     m.lpf,    0.0f, 8.0f,  1.0f,   1.0f, lpFrequencyText, readLpFrequency, discrete);
    addFloatParameter (layout, kv_q735_trgain_btn, "Tremor Gain", m.trgain, 0.0f, 1.0f,  0.001f, 1.0f, twoDecimalText, readNumber);
    addFloatParameter (layout, kv_q735_outgain_btn, "Main Out",   m.outgain, -12.0f, 12.0f, 0.01f, 1.0f, mainOutText, readDecibels);

    addFloatParameter (layout, kv_q735_lbtype_sldr,  "LB Type",  m.lbtype,  0.0f, 2.0f, 1.0f, 1.0f, bandTypeText, readBandType, discrete);
    addFloatParameter (layout, kv_q735_lmbtype_sldr, "LMB Type", m.lmbtype, 0.0f, 2.0f, 1.0f, 1.0f, bandTypeText, readBandType, discrete);
    addFloatParameter (layout, kv_q735_mhbtype_sldr, "HMB Type", m.mhbtype, 0.0f, 2.0f, 1.0f, 1.0f, bandTypeText, readBandType, discrete);
    addFloatParameter (layout, kv_q735_hbtype_sldr,  "HB Type",  m.hbtype,  0.0f, 2.0f, 1.0f, 1.0f, bandTypeText, readBandType, discrete);

    addFloatParameter (layout, kv_q735_lsactv_btn,   "LS SW",   m.lsactv,  0.0f,  1.0f,     1.0f,   1.0f, shelfSwitchText, readShelfSwitch, discrete);
    addFloatParameter (layout, kv_q735_lsfreq_sldr,  "LS Freq", m.lsfreq,  20.0f, 5000.0f,  1.0f,   0.6f, shelfFrequencyText, readFrequency);
    // Both shelf gains run from -0.5 to 1 in steps of 0.001, and are shown and read as plain
    // numbers with no unit.
    addFloatParameter (layout, kv_q735_lsfgain_sldr, "LS Gain", m.lsfgain, -0.5f, 1.0f,     0.001f, 1.0f, twoDecimalText, readNumber);
    addFloatParameter (layout, kv_q735_hsactv_btn,   "HS SW",   m.hsactv,  0.0f,  1.0f,     1.0f,   1.0f, shelfSwitchText, readShelfSwitch, discrete);
    addFloatParameter (layout, kv_q735_hsfreq_sldr,  "HS Freq", m.hsfreq,  60.0f, 18000.0f, 1.0f,   1.0f, shelfFrequencyText, readFrequency);
    // The "HS Gain" parameter writes into the lsgain mirror member.
    addFloatParameter (layout, kv_q735_lsgain_sldr,  "HS Gain", m.lsgain,  -0.5f, 1.0f,     0.001f, 1.0f, twoDecimalText, readNumber);

    // Mix, Dual Mono and HPF share a 0 to 100 range in whole steps, and none of them is discrete.
    addFloatParameter (layout, kv_q735_mix_sldr,     "Mix",       m.mix,      0.0f, 100.0f, 1.0f, 1.0f, mixText, readMix);
    addFloatParameter (layout, kv_q735_dualmono_btn, "Dual Mono", m.dualmono, 0.0f, 100.0f, 1.0f, 1.0f, emptyText, readNumber);
    // hpfPositionText switches at 0.5, so every value from 1 to 100 shows "Post Hammer", while
    // readHpfPosition only ever gives 0 or 1.
    addFloatParameter (layout, kv_q735_hpfpos_btn,   "HPF",       m.hpfpos,   0.0f, 100.0f, 1.0f, 1.0f, hpfPositionText, readHpfPosition);

    return layout;
}
