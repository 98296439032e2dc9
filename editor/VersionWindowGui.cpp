#include "VersionWindowGui.h"
#include "../core/PluginProcessor.h"

#include <BinaryData.h>

namespace
{
    // The maker's web site, as the build configuration names it.
    juce::String makerSite()
    {
        juce::String site (JucePlugin_ManufacturerWebsite);
        return site.endsWithChar ('/') ? site : site + "/";
    }
}

VersionWindowGui::VersionWindowGui (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      version (JucePlugin_VersionString),
      buildDate (__DATE__),
      buildYear (buildDate.substring (buildDate.length() - 4)),
      referenceHeight (250),
      processor (&processorToUse)
{
    // The design height equals referenceHeight, so the text height is 12 at this size.
    setSize (480, 250);

    const auto site = makerSite();
    link.setURL (juce::URL (site));
    link.setButtonText (site.fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/"));

    logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);

    addAndMakeVisible (link);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto lw = (int) ((float) w * 0.9f);
    const auto lh = (int) ((float) h * 0.06f);

    // Centred at 95% of the height. At 480×250 this gives a link of 432×15 at {24, 230}.
    link.setBounds ((int) ((float) w * 0.5f) - lw / 2, (int) ((float) h * 0.95f) - lh / 2, lw, lh);
}

juce::String VersionWindowGui::getText() const
{
    // The last line joins the processor's format name with the first seven characters of its OS
    // name.
    return productName + " v" + version
         + "\n\nBuild date: " + buildDate
         + "\n\n" + juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + buildYear + " " + JucePlugin_Manufacturer
         + "\n\n" + processor->formatName + " plug-in for " + processor->osName.substring (0, 7);
}

float VersionWindowGui::getTextHeight() const
{
    // Scales with the height: a panel 500 tall gives 24.
    return (float) getHeight() * 12.0f / (float) referenceHeight;
}

juce::Rectangle<float> VersionWindowGui::getLogoArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto side = w * 0.3f;
    // The square is 30% of the width and centred at 15% of the height. At 480×250 the side is 144
    // and the top is at 37.5 - 72 = -34.5.
    return { w * 0.5f - side * 0.5f, h * 0.15f - side * 0.5f, side, side };
}

juce::Rectangle<int> VersionWindowGui::getTextArea() const
{
    const auto h = getHeight();
    // For any non-negative height this is 80% of it: at 250 the text fills y 50..250.
    const auto th = juce::jmin (h, (int) ((float) h * 0.8f));
    return { 0, h - th, getWidth(), th };
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (0xff000000));
    g.setOpacity (0.8f);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, w * 0.02f);
    g.setOpacity (1.0f);

    g.setFont (juce::Font (getTextHeight()));
    g.setColour (juce::Colour (0xffffffff));

    if (logo.isValid())
        g.drawImage (logo, getLogoArea(), juce::RectanglePlacement::stretchToFit);

    g.drawFittedText (getText(), getTextArea(), juce::Justification::centred, 10, 1.0f);
}
