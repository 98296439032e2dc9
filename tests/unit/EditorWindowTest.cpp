// The plug-in window in a real window: its size, its layout and what it draws.
#include "EditorFixture.h"

namespace
{
    using EditorWindow = EditorFixture;
}

TEST_F (EditorWindow, OpensAtTheDesignSizeWithItsPartsInPlace)
{
    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), 240);
    EXPECT_EQ (e.getHeight(), 689);
    EXPECT_EQ (e.settingsButton.getBounds(), juce::Rectangle<int> (213, 2, 23, 19));
    EXPECT_EQ (e.aboutBox.getBounds(), juce::Rectangle<int> (0, 172, 240, 344));
    EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (0, 0, 240, 689));
    EXPECT_TRUE (e.isShowing());
    EXPECT_FALSE (e.aboutBox.isVisible());
    EXPECT_EQ (processor->getTreeValue (versionKey, extraTag).toString(), "1.0.7");

    TestSupport::saveScreenshot (e, "editor-240x689");
}
