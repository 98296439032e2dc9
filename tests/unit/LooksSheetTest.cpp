// Draws every knob look (positions 0, 0.5 and 1, lit and dimmed, value box shown)
// and every switch look (off and on, the copy look with both picture pairs) onto
// one contact sheet in the build folder, for a person to look at.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "EditorFixture.h"

namespace
{
    // Knob sizes at the panel's design size (240 x 689), by knob-look index.
    const juce::Point<int> knobSizes[] = {
        { 88, 109 }, { 88, 109 }, { 77, 96 }, { 71, 88 }, { 64, 80 }, { 62, 118 }, { 59, 107 },
        { 60, 101 }, { 59, 97 }, { 50, 62 }, { 62, 118 }, { 59, 97 }, { 107, 67 }, { 50, 62 },
        { 60, 21 }, { 52, 70 }, { 54, 80 }, { 52, 70 }, { 54, 80 }, { 35, 35 },
    };

    // Switch sizes: each picture's own frame size.
    const juce::Point<int> buttonSizes[] = {
        { 45, 38 }, { 58, 38 }, { 45, 38 }, { 45, 38 }, { 45, 38 }, { 45, 38 }, { 45, 38 }, { 45, 38 },
        { 65, 38 }, { 65, 38 }, { 63, 38 }, { 63, 38 }, { 45, 45 }, { 120, 54 }, { 120, 54 }, { 45, 38 },
        { 80, 38 }, { 56, 38 }, { 46, 38 }, { 56, 38 }, { 56, 38 }, { 22, 38 }, { 22, 38 }, { 50, 24 },
        { 69, 53 }, { 69, 53 },
    };

    // Knob look 14 is drawn without its value box, because the panel shows no box on the band-type
    // pictures.
    constexpr int bandTypeLook = 14;

    const juce::Colour sheetBackground { 0xff2b2d31 };
    const juce::Colour cellBackground { 0xff3a3d42 };
    const juce::Colour captionColour { 0xffd0d0d0 };

    // Builds a knob rig at the look's own design size and returns the knob painted at one
    // position, lit or dimmed. The range is 0 to 1 in steps of 0.01, so the positions 0, 0.5 and 1
    // can be set exactly.
    juce::Image knobPicture (int index, bool lit, double position)
    {
        const auto size = knobSizes[index];
        LookTest::KnobRig<> rig (index, { 0, 0, size.x, size.y });
        rig.knob.setRange (0.0, 1.0, 0.01);
        rig.knob.setValue (position, juce::dontSendNotification);
        rig.look.setLit (lit);
        rig.look.setValueBoxShown (index != bandTypeLook);   // the panel shows no box on the band-type pictures
        // Sizing the look and painting once attaches it, as KnobRig::attach does. The value box
        // must exist before the mouse enter below can bring it in.
        rig.setSizes();
        rig.paint();

        // Bring the value box in as the pointer would.
        rig.look.mouseEnter (LookTest::mouseEvent (rig.knob, { 1.0f, 1.0f }));
        // Five fade-in steps are run by hand before the final paint, so the box shows on the sheet
        // as it would under a resting pointer.
        for (int i = 0; i < 5; ++i)
            rig.look.timerCallback (LAFs::SliderLAF::fadeInTimer);

        return rig.paint();
    }

    // The switch is neither blinking nor momentary. The frame pair is chosen before the toggle
    // state is set, so the painted picture comes from that pair.
    juce::Image buttonPicture (int index, bool on, bool secondPair)
    {
        const auto size = buttonSizes[index];
        LookTest::ButtonRig rig (index, false, false, size.x, size.y);
        rig.look.selectFramePair (secondPair);
        rig.button.setToggleState (on, juce::dontSendNotification);
        return rig.paint();
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        g.setColour (captionColour);
        g.setFont (12.0f);
        g.drawFittedText (text, area, juce::Justification::centred, 1);
    }
}

TEST (LooksSheetTest, WritesTheContactSheet)
{
    // Each knob cell is 116 x 146, with six cells per look in two side-by-side blocks. Each switch
    // cell is 130 x 86, with two cells per switch entry and four entries per row.
    constexpr int knobCell = 116, knobRow = 146, knobBlocks = 2, knobCells = 6;
    constexpr int buttonCell = 130, buttonRow = 86, buttonsPerRow = 4;
    constexpr int margin = 10, captionHeight = 16;

    // One block is 6 * 116 + 3 * 10 = 726 px wide, so the sheet is 10 + 2 * 726 = 1462 px wide.
    const int knobBlockWidth = knobCells * knobCell + margin * 3;
    const int sheetWidth = margin + knobBlocks * knobBlockWidth;
    // Twenty knob looks in two blocks give ten rows.
    const int knobRows = (int) std::size (knobSizes) / knobBlocks;
    const int buttonEntries = (int) std::size (buttonSizes) + 1;   // the copy look twice
    // Rounds up: 26 switch looks plus the repeated copy look make 27 entries, and (27 + 3) / 4 = 7
    // rows.
    const int buttonRows = (buttonEntries + buttonsPerRow - 1) / buttonsPerRow;
    // The switch section starts below the knob rows: 10 + 16 + 10 * 146 + 20 = 1506. The sheet
    // height is then 1506 + 16 + 7 * 86 + 10 = 2134.
    const int buttonTop = margin + captionHeight + knobRows * knobRow + margin * 2;
    const int sheetHeight = buttonTop + captionHeight + buttonRows * buttonRow + margin;

    juce::Image sheet (juce::Image::ARGB, sheetWidth, sheetHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (sheetBackground);
    caption (g, "Knob looks: lit 0 / 0.5 / 1, dimmed 0 / 0.5 / 1 (design size 240 x 689; look 14 without value box, as on the panel)", { margin, margin, sheetWidth - 2 * margin, captionHeight });

    const double positions[] = { 0.0, 0.5, 1.0 };

    for (int index = 0; index < (int) std::size (knobSizes); ++index)
    {
        // Even look indices go to the left block and odd ones to the right, with the row given by
        // index / 2. For example, look 5 sits in the right block on row 2.
        const auto left = margin + (index % knobBlocks) * knobBlockWidth;
        const auto top = margin + captionHeight + (index / knobBlocks) * knobRow;

        for (int cell = 0; cell < knobCells; ++cell)
        {
            const auto lit = cell < 3;
            const auto position = positions[cell % 3];
            // Cells 0 to 2 are lit and cells 3 to 5 are dimmed. The dimmed cells shift right by
            // two margins, so cell 3 starts at 3 * 116 + 20 = 368 px into the block. Each cell is
            // 4 px narrower and 6 px shorter than its slot, to leave a gap.
            juce::Rectangle<int> area (left + cell * knobCell + (lit ? 0 : margin * 2), top, knobCell - 4, knobRow - 6);

            g.setColour (cellBackground);
            g.fillRect (area);

            const auto picture = knobPicture (index, lit, position);
            ASSERT_TRUE (picture.isValid());
            // The picture is centred across the cell, 2 px below its top. The caption then takes
            // the cell's bottom 16 px.
            g.drawImageAt (picture, area.getCentreX() - picture.getWidth() / 2, area.getY() + 2);
            caption (g, juce::String (index) + (lit ? " lit " : " dim ") + juce::String (position, 1),
                     area.removeFromBottom (captionHeight));
        }
    }

    caption (g, "Switch looks: off / on (look 17: first pair, then second pair)", { margin, buttonTop, sheetWidth - 2 * margin, captionHeight });

    for (int entry = 0; entry < buttonEntries; ++entry)
    {
        // Only the last entry, index 26, is the extra one. It repeats look 17 with its second
        // picture pair.
        const auto secondPair = entry == (int) std::size (buttonSizes);
        const auto index = secondPair ? 17 : entry;
        // Each entry is two cells plus three margins wide, 2 * 130 + 30 = 290 px.
        const auto left = margin + (entry % buttonsPerRow) * (2 * buttonCell + margin * 3);
        const auto top = buttonTop + captionHeight + (entry / buttonsPerRow) * buttonRow;

        for (int state = 0; state < 2; ++state)
        {
            juce::Rectangle<int> area (left + state * buttonCell, top, buttonCell - 4, buttonRow - 6);
            g.setColour (cellBackground);
            g.fillRect (area);

            const auto picture = buttonPicture (index, state == 1, secondPair);
            g.drawImageAt (picture, area.getCentreX() - picture.getWidth() / 2, area.getY() + 4);
            caption (g, juce::String (index) + (secondPair ? " pair 2 " : " ") + (state == 1 ? "on" : "off"),
                     area.removeFromBottom (captionHeight));
        }
    }

    // The sheet is written under the name "looks", and the test fails if the save does not
    // succeed.
    ASSERT_TRUE (TestSupport::saveScreenshot (sheet, "looks"));
}
