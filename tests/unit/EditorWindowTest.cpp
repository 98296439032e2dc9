// The plug-in window in a real window: its size, its layout and what it draws.
#include "EditorFixture.h"

namespace
{
    using EditorWindow = EditorFixture;

    // The window may grow to 90 % of the displays' area.
    juce::Point<int> maximumSize()
    {
        // Passing true keeps only the displays' user areas. The total spans every display.
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        // A 1920 × 1080 desktop would allow 1728 × 972.
        return { (int) ((float) area.getWidth() * 0.9f), (int) ((float) area.getHeight() * 0.9f) };
    }
}

TEST_F (EditorWindow, OpensAtTheDesignSizeWithItsPartsInPlace)
{
    auto& e = openEditor();

    // 240 × 689 is the design size, and the other expected bounds are given for that size.
    EXPECT_EQ (e.getWidth(), 240);
    EXPECT_EQ (e.getHeight(), 689);
    EXPECT_EQ (e.settingsButton.getBounds(), juce::Rectangle<int> (213, 2, 23, 19));
    EXPECT_EQ (e.aboutBox.getBounds(), juce::Rectangle<int> (0, 172, 240, 344));
    EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (0, 0, 240, 689));
    EXPECT_TRUE (e.isShowing());
    EXPECT_FALSE (e.aboutBox.isVisible());
    // Opening the editor writes this version string into the extra state.
    EXPECT_EQ (processor->getTreeValue (versionKey, extraTag).toString(), "1.0.7");

    TestSupport::saveScreenshot (e, "editor-240x689");
}

TEST_F (EditorWindow, RestoresAStoredSizeOfTheRightShape)
{
    struct Case { juce::var width, height; int expectedWidth, expectedHeight; };
    const Case cases[] = {
        { 480, 1378, 480, 1378 },
        { 230, 689, 240, 689 },         // accepted, then raised to the minimum width
        { 252, 689, 240, 689 },         // the ratio's upper bound is excluded
        { 300, 689, 240, 689 },
        { 0, 0, 240, 689 },
        { juce::var(), juce::var(), 240, 689 },
        { "wide", "tall", 240, 689 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.width.toString() + " x " + c.height.toString());

        // A void entry cannot be stored, so a fresh processor drops the sizes that earlier cases
        // wrote.
        if (c.width.isVoid())
        {
            processor = std::make_unique<PluginProcessor>();   // a state without size entries
        }
        else
        {
            processor->setTreeValue (c.width, widthKey, extraTag);
            processor->setTreeValue (c.height, heightKey, extraTag);
        }

        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), c.expectedWidth);
        EXPECT_EQ (e.getHeight(), c.expectedHeight);
        closeEditor();
    }
}

TEST_F (EditorWindow, ShrinksAnOversizedStoredSizeToTheScreenKeepingItsShape)
{
    const auto maximum = maximumSize();
    // The first case, 600 × 1722, must be taller than the screen allows, so that it is shrunk.
    ASSERT_LT (maximum.y, 1722) << "the test needs a screen less than 1914 pixels high";

    struct Case { double width, height; };
    // Both stored sizes have almost the design shape, 600 / 1722 ≈ 0.3484 against 240 / 689 ≈
    // 0.3483. The second also tests values far beyond any int.
    const Case cases[] = { { 600, 1722 }, { 3.0e9, 8.6e9 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        processor->setTreeValue (c.width, widthKey, extraTag);
        processor->setTreeValue (c.height, heightKey, extraTag);

        auto& e = openEditor();
        EXPECT_EQ (e.getHeight(), maximum.y);
        // The width is scaled with the height and truncated: with a 972-pixel maximum, 600 × 972 /
        // 1722 = 338.7 gives 338.
        EXPECT_EQ (e.getWidth(), (int) (c.width * maximum.y / c.height));
        EXPECT_LE (e.getWidth(), maximum.x);

        // The background is drawn at its own shape.
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 240.0 / 689.0, 1.0 / e.getHeight());

        if (c.width == 600)
            TestSupport::saveScreenshot (e, "editor-stored-600x1722");

        closeEditor();
    }
}

TEST_F (EditorWindow, KeepsItsShapeWhenResizedAndScalesItsParts)
{
    auto& e = openEditor();
    // The constraint changes 480 × 900 to the design shape, and the host window follows
    // asynchronously, hence the wait.
    e.setBoundsConstrained ({ e.getX(), e.getY(), 480, 900 });
    TestSupport::pumpUntil ([&] { return window->getWidth() == e.getWidth(); });

    EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 240.0 / 689.0, 0.003);
    EXPECT_EQ (window->getWidth(), e.getWidth());

    e.setSize (480, 1378);
    TestSupport::waitForPaint (e);
    // At twice the design size the parts are near double their first-test bounds, though not
    // exactly (2 → 5, 344 → 689).
    EXPECT_EQ (e.settingsButton.getBounds(), juce::Rectangle<int> (426, 5, 46, 38));
    EXPECT_EQ (e.aboutBox.getBounds(), juce::Rectangle<int> (0, 344, 480, 689));
    EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (0, 0, 480, 1378));

    TestSupport::saveScreenshot (e, "editor-480x1378");
}

TEST_F (EditorWindow, NamesTheParameterOfAControl)
{
    auto& e = openEditor();
    juce::Component knob, other;
    knob.setName (kv_q735_mix_sldr);
    other.setName ("not a parameter");

    // A control named after a parameter ID maps to that parameter's index. Any other name, or no
    // name, gives -1.
    EXPECT_EQ (e.getControlParameterIndex (knob), processor->parameterTree.getParameter (kv_q735_mix_sldr)->getParameterIndex());
    EXPECT_EQ (e.getControlParameterIndex (other), -1);
    EXPECT_EQ (e.getControlParameterIndex (e.settingsButton), -1);
}

TEST_F (EditorWindow, CatchesUpAfterAPresetLoadAtTheNextRepaint)
{
    auto& e = openEditor();
    e.setSize (480, 1378);
    // These stand in for a preset load: state values change and presetModified is raised, with no
    // notice to the editor.
    processor->setTreeValue (true, ioMeterModeKey, extraTag);
    processor->setTreeValue (1, redDotStateKey, extraTag);
    processor->presetModified.store (1);

    // Nothing happens until the preset bar asks, however often the window draws.
    TestSupport::handlePendingMessages();
    TestSupport::waitForPaint (e);
    EXPECT_FALSE (e.panel.meterModeInButton.getToggleState());

    // The editor catches up only when the preset bar asks and the window then repaints; the wait
    // ends when the request is cleared.
    e.panel.presetBar.refreshRequested = 1;
    e.repaint();
    TestSupport::pumpUntil ([&] { return e.panel.presetBar.refreshRequested == 0; });

    EXPECT_EQ (e.panel.presetBar.refreshRequested, 0);
    // Catching up writes the current window size back to the state, applies the meter mode to both
    // buttons, resets the red dot state and clears presetModified.
    EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), 480);
    EXPECT_EQ ((int) processor->getTreeValue (heightKey, extraTag), 1378);
    EXPECT_TRUE (e.panel.meterModeInButton.getToggleState());
    EXPECT_TRUE (e.panel.meterModeOutButton.getToggleState());
    EXPECT_EQ ((int) processor->getTreeValue (redDotStateKey, extraTag), 0);
    EXPECT_EQ (processor->presetModified.load(), 0);
}
