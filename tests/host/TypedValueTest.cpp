// Values typed into a host's generic editor: the host hands the text to the
// module, which reads it through the parameter's own text-to-value.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"

TEST (HostTypedValues, ReadTheFormTheValueTextShowsAndIgnoreOtherTexts)
{
    const auto plugin = HostSupport::loadPlugin();
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& instance = *plugin.instance;

    struct Case { const char* name; const char* typed; const char* shown; };
    const Case cases[] = {
        { "HB Freq", "12K", "12.0K" },
        { "HB Freq", "not a frequency", "12.0K" },
        { "HMB Freq", "1.5 kHz", "1.5K" },
        { "LP Freq", "3.5K", "3.5K" },
        { "Main Out", "-3 dB", "-3.0dB" },
        { "Main Out", "", "-3.0dB" },
        { "Mix", "40%D", "40%D" },
        { "LB Type", "Peak", "Peak" },
    };

    for (auto& c : cases)
    {
        auto* parameter = HostSupport::findParameter (instance, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;

        parameter->setValueNotifyingHost (parameter->getValueForText (c.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.shown)) << c.name << " '" << c.typed << "'";
    }
}
