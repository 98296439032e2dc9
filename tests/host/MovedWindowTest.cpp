// Two instances' windows in the framework's host, one of which the host moves
// under a pointer at rest. The window inside the host's hears nothing of the
// move, and no pointer event follows it; Ctrl+Alt must still act on the
// section that lies under the pointer now.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"

#include <array>

namespace
{
    using TestSupport::grabScreen;

    // A section taken out is drawn at half its opacity: a good part of its knob's
    // area shows clearly darker than before. (The panel's lights may still be
    // fading in, which changes a few pixels by a shade.)
    bool dimmed (juce::Rectangle<int> area, const juce::Image& before)
    {
        const auto now = grabScreen (area);

        if (! now.isValid() || ! before.isValid())
            return false;

        auto darker = 0;

        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                darker += now.getPixelAt (x, y).getBrightness() < before.getPixelAt (x, y).getBrightness() - 0.05f ? 1 : 0;

        return darker * 10 > now.getWidth() * now.getHeight();
    }

    // The HB and LMB frequency knobs in the panel at its first size; the move
    // brings the HB knob's centre to where the LMB knob's was.
    const juce::Rectangle<int> highBandKnob { 87, 93, 64, 80 }, lowMidBandKnob { 81, 311, 77, 96 };
    const auto moveDown = lowMidBandKnob.getCentreY() - highBandKnob.getCentreY();
}

TEST (HostMovedWindow, CtrlAltActsOnTheSectionUnderThePointerWhereTheHostMovedTheWindow)
{
    const TestSupport::DisplayLock displayLock;

    std::array<HostSupport::LoadedPlugin, 2> plugins { HostSupport::loadPlugin(), HostSupport::loadPlugin() };
    std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> editors;
    std::array<std::unique_ptr<TestSupport::HostWindow>, 2> windows;

    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_NE (plugins[i].instance, nullptr) << plugins[i].error;
        editors[i].reset (plugins[i].instance->createEditorIfNeeded());
        ASSERT_NE (editors[i], nullptr);
        windows[i] = std::make_unique<TestSupport::HostWindow> (*editors[i]);
        windows[i]->setTopLeftPosition (20 + 400 * (int) i, 20);
    }

    auto& moved = *editors[0];
    auto& other = *editors[1];

    const auto drawnWhereTheHostShowsThem = [&]
    {
        for (auto& editor : editors)
            if (editor->getWidth() != 240 || editor->getHeight() != 689 || ! TestSupport::isShownOnServer (*editor->getTopLevelComponent()))
                return false;

        // The panel's own background, not the host window's black, under each knob.
        for (auto& editor : editors)
            for (auto knob : { highBandKnob, lowMidBandKnob })
                if (! TestSupport::drawnOver (grabScreen (knob + editor->getScreenPosition())))
                    return false;

        return true;
    };

    ASSERT_TRUE (TestSupport::pumpUntil (drawnWhereTheHostShowsThem));

    // The pointer rests over the moved instance's LMB knob, and the panel has taken it there.
    TestSupport::pointerTo (moved.getScreenPosition() + lowMidBandKnob.getCentre());
    TestSupport::handlePendingMessages (3);

    // The host moves the window down, so that the HB knob lies under the pointer.
    windows[0]->setTopLeftPosition (windows[0]->getX(), windows[0]->getY() + moveDown);
    ASSERT_TRUE (TestSupport::pumpUntil (drawnWhereTheHostShowsThem));

    const auto origin = moved.getScreenPosition(), otherOrigin = other.getScreenPosition();
    const std::array<juce::Rectangle<int>, 4> knobs { highBandKnob + origin, lowMidBandKnob + origin,
                                                      highBandKnob + otherOrigin, lowMidBandKnob + otherOrigin };
    std::array<juce::Image, 4> before;

    for (size_t k = 0; k < knobs.size(); ++k)
        before[k] = grabScreen (knobs[k]);

    {
        const TestSupport::HeldKey ctrl (XK_Control_L), alt (XK_Alt_L);

        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return dimmed (knobs[0], before[0]); }))
            << "Ctrl+Alt left the HB section under the pointer in";

        // The panels' ticks that have come due meanwhile: nothing else went.
        TestSupport::handlePendingMessages (3);

        TestSupport::saveScreenshot (grabScreen (windows[0]->getScreenBounds().getUnion (windows[1]->getScreenBounds())),
                                     "host-moved-window-ctrl-alt");

        EXPECT_FALSE (dimmed (knobs[1], before[1])) << "Ctrl+Alt took out the LMB section, where the pointer was before the move";
        EXPECT_FALSE (dimmed (knobs[2], before[2])) << "Ctrl+Alt took out the other instance's HB section";
        EXPECT_FALSE (dimmed (knobs[3], before[3])) << "Ctrl+Alt took out the other instance's LMB section";
    }

    // Letting go brings the section back.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! dimmed (knobs[0], before[0]); }));

    for (auto& editor : editors)
        editor.reset();

    TestSupport::pumpMessages (100);
}
