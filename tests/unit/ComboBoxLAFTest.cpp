// The preset list's look: the closed box's corners and arrow, the popup's
// layout options, and the rows it draws.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "editor/ComboBoxLAF.h"

namespace
{
    class PresetListLook : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Black arrows make the darkest green level measure the arrow's strength directly:
            // full black reads 0, and black at alpha 0.2 over the face reads about 0.8 times the
            // face's green.
            look.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
            box.setLookAndFeel (&look);
            box.setSize (110, 19);
            parent.setSize (200, 40);
            // Giving the box a parent that shows it is what lets disabling the parent reach the
            // box in the arrow test.
            parent.addAndMakeVisible (box);
        }

        // Setting the look back to null before the members are destroyed leaves the box pointing
        // at no look of this fixture during teardown.
        void TearDown() override { box.setLookAndFeel (nullptr); }

        // The darkest pixel of the arrow's zone, drawn over the box's face.
        int darkestArrowLevel()
        {
            // The image is painted afresh on each call, so the result follows the box's current
            // enabled state and parent.
            const auto image = LookTest::paint (box);
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            int darkest = 255;

            // Scans every row of a strip from 25 to 5 pixels left of the right edge, x 85 to 104
            // for the 110-wide box; green stands for brightness because black and the grey face
            // have equal channels.
            for (int y = 0; y < box.getHeight(); ++y)
                for (int x = box.getWidth() - 25; x < box.getWidth() - 5; ++x)
                    darkest = juce::jmin (darkest, (int) data.getPixelColour (x, y).getGreen());

            return darkest;
        }

        // Draws a single popup row into a transparent image; separators get empty text, other rows
        // "Preset", and ticked, sub-menu, icon and text colour are all off or null.
        juce::Image drawRow (bool separator, bool active, bool highlighted, int width = 100, int height = 20)
        {
            juce::Image image (juce::Image::ARGB, width, height, true);
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, { 0, 0, width, height }, separator, active, highlighted, false, false,
                                    separator ? juce::String() : "Preset", {}, nullptr, nullptr);
            return image;
        }

        ComboBoxLAF look;
        juce::Component parent;
        juce::ComboBox box;
    };

    // The grey the look paints faces and rows with, and the black of outlines and text, as exact
    // ARGB values the pixel checks compare with.
    const juce::Colour face { 0xffc9c9c9 }, black { 0xff000000 };
}

TEST_F (PresetListLook, RoundsItsCornersExceptInAChoiceProperty)
{
    // A corner alpha below 128 means the rounding left that pixel mostly transparent; 255 means a
    // square corner.
    const auto corner = [this] { return LookTest::paint (box).getPixelAt (0, 0).getAlpha(); };
    EXPECT_LT (corner(), 128);

    juce::Value value;
    juce::ChoicePropertyComponent property (value, "choice", { "one" }, { 1 });
    // Adding the box to the property component moves it out of the fixture's parent, so the next
    // paint sees the new parent.
    property.addAndMakeVisible (box);
    EXPECT_EQ (corner(), 255);

    // The face is the look's grey, and the box's text turns black.
    EXPECT_EQ (LookTest::paint (box).getPixelAt (5, 9), face);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), black);
}

TEST_F (PresetListLook, DimsTheArrowOfADisabledBox)
{
    const auto enabled = darkestArrowLevel();
    EXPECT_LT (enabled, 60);

    box.setEnabled (false);
    const auto disabled = darkestArrowLevel();
    box.setEnabled (true);

    // The box is enabled again but its parent is not, so the dimming has to follow the parent's
    // state too.
    parent.setEnabled (false);
    EXPECT_EQ (darkestArrowLevel(), disabled);

    // Black at 0.2 over the grey face.
    EXPECT_NEAR (disabled, 0.8 * face.getGreen(), 12.0);
}

// The cases place the steps in the minimum column count at 15 and 30 items, with 9 as the ceiling.
TEST_F (PresetListLook, AsksForColumnsByTheNumberOfItemsUpToNine)
{
    struct Case { int items, minimumColumns; };
    const Case cases[] = { { 14, 1 }, { 15, 2 }, { 29, 2 }, { 30, 3 }, { 200, 9 } };

    juce::Label label;
    // The label's height of 17 is what the options report as the standard item height.
    label.setSize (80, 17);

    for (const auto& c : cases)
    {
        // Clearing between cases keeps the item count equal to the case's; ids start at 1 because
        // a combo box does not take 0 as an item id.
        box.clear();

        for (int i = 1; i <= c.items; ++i)
            box.addItem ("p" + juce::String (i), i);

        // Selecting the last id makes that id the item the popup must show.
        box.setSelectedId (c.items, juce::dontSendNotification);
        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);

        EXPECT_EQ (options.getMinimumNumColumns(), c.minimumColumns) << c.items;
        EXPECT_EQ (options.getMaximumNumColumns(), 9);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getItemThatMustBeVisible(), c.items);
        // The minimum width is the box's width set in SetUp.
        EXPECT_EQ (options.getMinimumWidth(), 110);
        EXPECT_EQ (options.getStandardItemHeight(), 17);
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    }

    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), face);
}

TEST_F (PresetListLook, NotesTheListAsShownEvenAfterSeparatorsOnly)
{
    // The counter starts at zero, and drawing any row, a separator included, raises it.
    EXPECT_EQ (look.listShown, 0);
    const auto row = drawRow (true, true, false);
    EXPECT_EQ (look.listShown, 1);

    // Separators too get the grey fill and the black outline.
    EXPECT_EQ (row.getPixelAt (0, 0), black);
    EXPECT_EQ (row.getPixelAt (99, 19), black);
    EXPECT_EQ (row.getPixelAt (2, 3), face);
}

TEST_F (PresetListLook, HighlightsOnlyActiveRows)
{
    const auto highlight = look.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    ASSERT_NE (highlight, face);

    // The pixel at x 95 lies right of the row's text, so only the fill decides its colour.
    EXPECT_EQ (drawRow (false, true, true).getPixelAt (95, 10), highlight);
    EXPECT_EQ (drawRow (false, false, true).getPixelAt (95, 10), face);
    EXPECT_EQ (drawRow (false, true, false).getPixelAt (95, 10), face);

    // Inactive text is black at half strength: never darker than the grey's midpoint.
    const auto darkest = [] (const juce::Image& image)
    {
        // The scan keeps 3 pixels inside each edge, so the black outline does not count as text.
        int level = 255;

        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                level = juce::jmin (level, (int) image.getPixelAt (x, y).getGreen());

        return level;
    };

    EXPECT_LT (darkest (drawRow (false, true, false)), 40);
    // Black at half strength over a green of 201 gives about 100.
    EXPECT_NEAR (darkest (drawRow (false, false, false)), face.getGreen() / 2, 12);
}
