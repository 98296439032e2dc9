// The about box: opened from the settings menu over a blurred picture of the
// window, closed by a press anywhere but on its link.
#include "EditorFixture.h"

namespace
{
    class AboutBox : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            // The wrapper names the format before it builds the processor.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
            EditorFixture::SetUp();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        }

        void tick (PluginEditor& e)   { e.timerCallback (0); }
    };
}

TEST_F (AboutBox, ShowsItsTextAndLinkInTheMiddleOfTheWindow)
{
    auto& e = openEditor();
    e.handleSettingsMenuResult (PluginEditor::aboutItem);

    const auto lines = juce::StringArray::fromLines (e.aboutBox.getText());
    ASSERT_EQ (lines.size(), 7) << e.aboutBox.getText();
    EXPECT_EQ (lines[0], "Q735 Velmora v1.0.7");
    EXPECT_TRUE (lines[2].startsWith ("Build date: ")) << lines[2];

    const auto year = lines[2].getLastCharacters (4);
    EXPECT_GE (year.getIntValue(), 2024) << year;
    EXPECT_EQ (lines[4], juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + year + " Korvane");
    EXPECT_EQ (lines[6], "VST3 plug-in for Linux");
    EXPECT_TRUE (lines[1].isEmpty() && lines[3].isEmpty() && lines[5].isEmpty());

    EXPECT_EQ (e.aboutBox.link.getURL().toString (false), "https://korvane.example/");
    EXPECT_EQ (e.aboutBox.link.getButtonText(), "korvane.example");

    // Inner geometry at the design size, where the box is 240 x 344.
    EXPECT_FLOAT_EQ (e.aboutBox.getTextHeight(), 16.512f);
    const auto logo = e.aboutBox.getLogoArea();
    EXPECT_FLOAT_EQ (logo.getX(), 84.0f);
    EXPECT_FLOAT_EQ (logo.getY(), 15.6f);
    EXPECT_FLOAT_EQ (logo.getWidth(), 72.0f);
    EXPECT_FLOAT_EQ (logo.getHeight(), 72.0f);
    EXPECT_EQ (e.aboutBox.getTextArea(), juce::Rectangle<int> (0, 69, 240, 275));
    EXPECT_EQ (e.aboutBox.link.getBounds(), juce::Rectangle<int> (12, 316, 216, 20));
}

TEST_F (AboutBox, OpensAtTheNextTickAndStaysOpenForItsLink)
{
    auto& e = openEditor();
    e.handleSettingsMenuResult (PluginEditor::aboutItem);

    EXPECT_TRUE (e.isAboutBoxRequested());
    EXPECT_FALSE (e.aboutBox.isVisible());
    EXPECT_TRUE (e.panel.isVisible());

    tick (e);
    EXPECT_TRUE (e.aboutBox.isVisible());
    EXPECT_FALSE (e.panel.isVisible());
    EXPECT_FALSE (e.settingsButton.isVisible());

    TestSupport::waitForPaint (e);
    TestSupport::saveScreenshot (*window, "about-box-240x689");

    // A press on the link leaves the box open (released away from it, so no browser starts).
    TestSupport::pointerTo (e.aboutBox.link.getScreenBounds().getCentre());
    TestSupport::pumpUntil ([&] { return e.aboutBox.link.isMouseOver (false); });
    ASSERT_TRUE (e.aboutBox.link.isMouseOver (false));
    TestSupport::pressButton (true);
    TestSupport::pointerTo (e.aboutBox.getScreenBounds().getTopLeft() + juce::Point<int> (5, 5));
    TestSupport::pressButton (false);
    TestSupport::handlePendingMessages();
    tick (e);
    EXPECT_TRUE (e.isAboutBoxRequested());
    EXPECT_TRUE (e.aboutBox.isVisible());

    // A press anywhere else closes it at the next tick.
    TestSupport::clickAt (e.aboutBox.getScreenBounds().getCentre());
    TestSupport::pumpUntil ([&] { return ! e.isAboutBoxRequested(); });
    EXPECT_FALSE (e.isAboutBoxRequested());
    tick (e);
    EXPECT_FALSE (e.aboutBox.isVisible());
    EXPECT_TRUE (e.panel.isVisible());
    EXPECT_TRUE (e.settingsButton.isVisible());
}

TEST_F (AboutBox, APressOnThePanelOutsideTheBoxClosesItToo)
{
    auto& e = openEditor();
    e.handleSettingsMenuResult (PluginEditor::aboutItem);
    TestSupport::pumpUntil ([&] { return e.aboutBox.isVisible(); });   // the window's own timer shows it
    ASSERT_TRUE (e.aboutBox.isVisible());

    TestSupport::clickAt (e.getScreenBounds().getTopLeft() + juce::Point<int> (20, 20));
    TestSupport::pumpUntil ([&] { return ! e.aboutBox.isVisible(); });
    EXPECT_FALSE (e.aboutBox.isVisible());
}
