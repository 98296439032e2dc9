// The about box: logo, product and build details, and a link to the maker's site.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor& processorToUse);
    ~VersionWindowGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The block of text drawn under the logo.
    juce::String getText() const;

    // Where the text and the logo go inside the current bounds.
    juce::Rectangle<int> getTextArea() const;
    juce::Rectangle<float> getLogoArea() const;
    float getTextHeight() const;

    juce::HyperlinkButton link;

private:
    juce::String version;
    juce::String buildDate;
    juce::String buildYear;
    int referenceHeight;
    PluginProcessor* processor;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
