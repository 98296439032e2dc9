// The window at a size the host sets without asking: the VST3 wrapper hands
// the size it gets from the host straight to the editor's bounds, whatever its
// shape. The panel keeps its own shape inside, centred, and the rest is margin.
#include "EditorFixture.h"

namespace
{
    using HostSize = EditorFixture;

    // Every component of the window except the resize corner, with its bounds
    // in window coordinates, in hierarchy order.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layoutOf (PluginEditor& e)
    {
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layout;

        std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
                    continue;

                layout.emplace_back (child, e.getLocalArea (child, child->getLocalBounds()));
                walk (*child);
            }
        };

        walk (e);
        return layout;
    }

    struct ResizeCounter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override   { resizes += wasResized ? 1 : 0; }
        int resizes = 0;
    };

    constexpr int cornerSize = 18;

    // The window at rest: the panel's ticks have brought its switches' looks
    // up to date, the meter has read the levels, and whatever the size change
    // set off has been handled.
    void settle (PluginEditor& e)
    {
        e.panel.timerCallback (PluginGUI::stateTimer);
        e.panel.timerCallback (PluginGUI::labelTimer);
        e.panel.meter.timerCallback (IOMeter::pollTimer);
        TestSupport::handlePendingMessages();
    }

    juce::Colour pixelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).withAlpha ((juce::uint8) 255);
    }

    bool differ (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 8 || std::abs (a.getGreen() - b.getGreen()) > 8
            || std::abs (a.getBlue() - b.getBlue()) > 8;
    }
}

TEST_F (HostSize, KeepsThePanelsShapeCentredAtAnySizeTheHostSets)
{
    // Host size, the panel's largest area of its own shape, and the margin before it.
    struct Case { int width, height; juce::Rectangle<int> panel; };
    const Case cases[] = {
        { 392, 689, { 76, 0, 240, 689 } },      // a host that sizes the view to its toolbar
        { 600, 689, { 180, 0, 240, 689 } },
        { 240, 900, { 0, 105, 240, 689 } },
        { 700, 1378, { 110, 0, 480, 1378 } },
        { 300, 861, { 0, 0, 300, 861 } },       // the panel's own shape, up to rounding
        { 240, 690, { 0, 0, 240, 690 } },
    };

    auto& e = openEditor();
    ResizeCounter counter;
    e.addComponentListener (&counter);

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        // The layout at the panel's own size is the reference.
        e.setSize (c.panel.getWidth(), c.panel.getHeight());
        TestSupport::handlePendingMessages();
        const auto reference = layoutOf (e);

        counter.resizes = 0;
        e.setBounds (e.getX(), e.getY(), c.width, c.height);
        TestSupport::handlePendingMessages();
        TestSupport::waitForPaint (e);

        // The editor takes the size it was given and asks for no other.
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (counter.resizes, c.panel.getWidth() == c.width && c.panel.getHeight() == c.height ? 0 : 1);
        EXPECT_EQ (e.panel.getBounds().toString(), c.panel.toString());

        const auto layout = layoutOf (e);
        ASSERT_EQ (layout.size(), reference.size());
        int misplaced = 0;
        juce::String first;

        for (size_t i = 0; i < layout.size(); ++i)
        {
            ASSERT_EQ (layout[i].first, reference[i].first);
            const auto expected = reference[i].second + c.panel.getPosition();

            if (layout[i].second != expected && misplaced++ == 0)
                first << typeid (*layout[i].first).name() << " " << layout[i].first->getName() << " at "
                      << layout[i].second.toString() << " instead of " << expected.toString();
        }

        EXPECT_EQ (misplaced, 0) << "of " << (int) layout.size() << ", first " << first;
    }

    e.removeComponentListener (&counter);
}

TEST_F (HostSize, DrawsThePanelUnstretchedWithMarginsInItsBackgroundColour)
{
    auto& e = openEditor();
    settle (e);
    const auto reference = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (reference.getWidth(), 240);

    struct Case { int width, height, panelX; };
    const Case cases[] = { { 392, 689, 76 }, { 600, 689, 180 } };

    for (auto& c : cases)
    {
        const auto name = juce::String (c.width) + "x" + juce::String (c.height);
        SCOPED_TRACE (name);

        e.setBounds (e.getX(), e.getY(), c.width, c.height);
        settle (e);
        TestSupport::saveScreenshot (e, "editor-host-" + name);

        const auto picture = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        const auto margin = juce::Colour (0xff202226);   // the panel's own background

        for (auto p : { juce::Point<int> (2, 2), juce::Point<int> (c.panelX / 2, 344), juce::Point<int> (c.panelX - 1, 680),
                        juce::Point<int> (c.width - 2, 100), juce::Point<int> (c.panelX + 240, 600) })
            EXPECT_EQ (pixelAt (picture, p.x, p.y).toString(), margin.toString()) << p.toString();

        // Inside the margins the panel looks as it does at its own size (up to
        // the rounding of edges drawn at another place), but for the window's
        // resize corner, which stays in the window's corner.
        int differing = 0;

        for (int y = 0; y < 689; ++y)
            for (int x = 0; x < 240; ++x)
                if (x < 240 - cornerSize || y < 689 - cornerSize)
                    differing += differ (pixelAt (picture, c.panelX + x, y), pixelAt (reference, x, y)) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST_F (HostSize, ClicksLandOnTheControlsWhereTheyAreDrawn)
{
    auto& e = openEditor();
    e.setBounds (e.getX(), e.getY(), 392, 689);
    TestSupport::pumpUntil ([this] { return TestSupport::isShownOnServer (*window); });

    auto* polarity = processor->parameterTree.getParameter (kv_q735_pol_btn);
    auto* bypass = processor->parameterTree.getParameter (kv_q735_bypass_btn);
    const auto polarityBefore = polarity->getValue();
    const auto bypassBefore = bypass->getValue();

    // Into the left margin, where a stretched panel would have its bypass switch.
    TestSupport::clickAt (e.getScreenPosition() + juce::Point<int> (20, 676));
    TestSupport::handlePendingMessages();
    EXPECT_EQ (bypass->getValue(), bypassBefore);
    EXPECT_EQ (polarity->getValue(), polarityBefore);

    // The polarity switch sits at (28, 667, 22, 19) in a 240 x 689 panel, 76 pixels in.
    TestSupport::clickAt (e.getScreenPosition() + juce::Point<int> (76 + 39, 676));
    TestSupport::pumpUntil ([&] { return polarity->getValue() != polarityBefore; });
    EXPECT_NE (polarity->getValue(), polarityBefore);
    EXPECT_EQ (bypass->getValue(), bypassBefore);
}
