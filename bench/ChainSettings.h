// The settings with which the whole plug-in is measured and compared: every
// section on, at the host rate or with oversampling.
#pragma once

#include "core/PluginProcessor.h"

namespace ChainSettings
{
    // Sets a parameter as a host would, in its own range.
    inline void set (PluginProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline void everySectionOn (PluginProcessor& processor, bool oversampling)
    {
        set (processor, "kv_q735_hammeractv_btn", 1);
        set (processor, "kv_q735_voicing_sldr", 35);
        set (processor, "kv_q735_lpactv_btn", 1);
        set (processor, "kv_q735_lpf_btn", 5);
        set (processor, "kv_q735_trgain_btn", 0.6f);
        set (processor, "kv_q735_eq1gain_sldr", 4);
        set (processor, "kv_q735_eq2gain_sldr", -5);
        set (processor, "kv_q735_eq3gain_sldr", 6);
        set (processor, "kv_q735_eq4gain_sldr", -3);
        set (processor, "kv_q735_lbtype_sldr", 1);
        set (processor, "kv_q735_mhbtype_sldr", 0);
        set (processor, "kv_q735_lsfgain_sldr", 0.4f);
        set (processor, "kv_q735_lsgain_sldr", 0.3f);
        set (processor, "kv_q735_mix_sldr", 20);
        set (processor, "kv_q735_os_btn", oversampling ? 1.0f : 0.0f);
    }
}
