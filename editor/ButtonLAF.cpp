/*
 * Loads the picture that the look index selects, cuts it into frames and draws the off or the on
 * frame of a toggle button in an area the owner sets. The look attaches itself to the button the
 * first time it draws one, and then hears its mouse releases. After a release, a timer can set a
 * momentary button back to off, and another timer can swap the on picture between frames 0 and 1
 * to make it blink. selectFramePair shows the copy look's second pair of frames, and loadImages
 * puts the first pair back.
 */
#include "ButtonLAF.h"

#include "BinaryData.h"
#include "Filmstrip.h"
#include "LookImages.h"

namespace LAFs
{
    namespace
    {
        // The picture of each button-look index; 0, 6 and 7 have none.
        const EmbeddedImage& buttonImage (int index)
        {
            // Returned for an index outside the table. It is built like the empty entries 0, 6 and
            // 7, so -1 or 26 loads just as 0 does. It is static, so the reference that is returned
            // stays valid.
            static const EmbeddedImage none;
            static const EmbeddedImage table[] = {
                {},                                                                       //  0 band type
                { BinaryData::ICON_Close_BTN_png, BinaryData::ICON_Close_BTN_pngSize },     //  1
                { BinaryData::ICON_bypass_png, BinaryData::ICON_bypass_pngSize },           //  2 bypass
                { BinaryData::ICON_phase_png, BinaryData::ICON_phase_pngSize },             //  3 polarity
                { BinaryData::ICON_os_png, BinaryData::ICON_os_pngSize },                   //  4 oversampling
                { BinaryData::ICON_dual_mono_png, BinaryData::ICON_dual_mono_pngSize },     //  5 dual mono
                {},                                                                       //  6
                {},                                                                       //  7
                { BinaryData::PCT_flt_hicut_png, BinaryData::PCT_flt_hicut_pngSize },       //  8 low-pass
                { BinaryData::PCT_flt_locut_png, BinaryData::PCT_flt_locut_pngSize },       //  9 high-pass
                { BinaryData::PCT_shelf_low_png, BinaryData::PCT_shelf_low_pngSize },       // 10 low shelf
                { BinaryData::PCT_shelf_high_png, BinaryData::PCT_shelf_high_pngSize },     // 11 high shelf
                { BinaryData::PCT_step_png, BinaryData::PCT_step_pngSize },                 // 12 band steps
                { BinaryData::LED_green_png, BinaryData::LED_green_pngSize },               // 13 HMB, HB
                { BinaryData::LED_blue_png, BinaryData::LED_blue_pngSize },                 // 14 LB, LMB
                { BinaryData::ICON_Punch_png, BinaryData::ICON_Punch_pngSize },             // 15 saturation
                { BinaryData::ICON_state_switch_png, BinaryData::ICON_state_switch_pngSize }, // 16 A/B
                { BinaryData::ICON_state_copy_png, BinaryData::ICON_state_copy_pngSize },   // 17 copy, two pairs
                { BinaryData::ICON_menu_png, BinaryData::ICON_menu_pngSize },               // 18 settings menu
                { BinaryData::ICON_08_save_png, BinaryData::ICON_08_save_pngSize },         // 19 save
                { BinaryData::ICON_12_save_as_png, BinaryData::ICON_12_save_as_pngSize },   // 20 save as
                { BinaryData::ICON_arrow_LEFT_png, BinaryData::ICON_arrow_LEFT_pngSize },   // 21 previous
                { BinaryData::ICON_arrow_RIGHT_png, BinaryData::ICON_arrow_RIGHT_pngSize }, // 22 next
                { BinaryData::S_button_png, BinaryData::S_button_pngSize },                 // 23 store size
                { BinaryData::BTN_meter_mode_IN_png, BinaryData::BTN_meter_mode_IN_pngSize },   // 24 input meter
                { BinaryData::BTN_meter_mode_OUT_png, BinaryData::BTN_meter_mode_OUT_pngSize }, // 25 output meter
            };

            // The bounds check keeps an index from the constructor from reading outside the table.
            return index >= 0 && index < (int) std::size (table) ? table[index] : none;
        }
    }

    ButtonLAF::ButtonLAF (int lookIndex, bool shouldBlink, bool isMomentary)
        : index (lookIndex), blink (shouldBlink), momentary (isMomentary)
    {
        // Loads at construction, so the off and on pictures are ready before the first paint.
        loadImages();
    }

    ButtonLAF::~ButtonLAF()
    {
        // Stops both timers before the members go, so no tick can reach a half-destroyed look.
        stopTimer (momentaryTimer);
        stopTimer (blinkTimer);
    }

    void ButtonLAF::loadImages()
    {
        const auto& source = buttonImage (index);

        if (source.exists())
        {
            image = source.load();
            // The copy look (17) holds two pairs of pictures in its strip: frames 0 and 1, then 2
            // and 3. Every other picture has one off frame and one on frame.
            frameCount = index == copyLookIndex ? 4 : 2;
        }
        else
        {
            // Clears any earlier picture, so a look without one draws nothing.
            image = {};
        }

        frames = cutFilmstrip (image, frameCount);
        // Puts back the first pair, so a second pair chosen with selectFramePair is dropped on
        // each reload.
        applyFrames();
    }

    juce::Image ButtonLAF::frameOrEmpty (int frame) const
    {
        // A frame past the end gives an invalid image, which drawToggleButton skips.
        return juce::isPositiveAndBelow (frame, frames.size()) ? frames.getReference (frame) : juce::Image();
    }

    void ButtonLAF::applyFrames()
    {
        offImage = frameOrEmpty (0);
        onImage = frameOrEmpty (1);
    }

    void ButtonLAF::selectFramePair (bool secondPair)
    {
        // Other looks have only frames 0 and 1, so there is no second pair to show.
        if (index != copyLookIndex)
            return;

        const auto first = secondPair ? 2 : 0;
        offImage = frameOrEmpty (first);
        onImage = frameOrEmpty (first + 1);
    }

    void ButtonLAF::setSizes (float newWidth, float newHeight, float newDrawWidth, float newDrawHeight,
                              float newCentreX, float newCentreY)
    {
        storeDrawSizes (*this, newWidth, newHeight, newDrawWidth, newDrawHeight, newCentreX, newCentreY);
    }

    // These handlers are empty; of the mouse events, only mouseUp does anything.
    void ButtonLAF::mouseMove (const juce::MouseEvent&) {}
    void ButtonLAF::mouseEnter (const juce::MouseEvent&) {}
    void ButtonLAF::mouseExit (const juce::MouseEvent&) {}
    void ButtonLAF::mouseDown (const juce::MouseEvent&) {}
    void ButtonLAF::mouseDrag (const juce::MouseEvent&) {}
    void ButtonLAF::mouseDoubleClick (const juce::MouseEvent&) {}
    void ButtonLAF::buttonClicked (juce::Button*) {}

    void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
    {
        // The look learns its button only when asked to draw it, so it registers as a mouse and
        // click listener then, once; true also passes on events from the button's children.
        if (needsAttach)
        {
            button = &toggle;
            toggle.addMouseListener (this, true);
            toggle.addListener (this);
            needsAttach = false;
        }

        // The area is centred on (centreX, centreY): a centre of 45, 45 with a 60 by 40 drawn size
        // gives x 15, y 25. With a drawn size of 0 the area is empty and nothing is drawn.
        drawArea = { centreX - drawWidth * 0.5f, centreY - drawHeight * 0.5f, drawWidth, drawHeight };

        const auto& picture = toggle.getToggleState() ? onImage : offImage;

        if (picture.isValid() && ! drawArea.isEmpty())
            g.drawImage (picture, drawArea, juce::RectanglePlacement::stretchToFit);
    }

    void ButtonLAF::mouseUp (const juce::MouseEvent&)
    {
        // The reset comes momentaryDelay milliseconds after the release (300 by default).
        if (momentary)
            startTimer (momentaryTimer, momentaryDelay);

        if (blink)
        {
            // Each release restarts the blink from phase true, so the first tick shows frame 0.
            blinkPhase = true;
            startTimer (blinkTimer, blinkPeriod);
        }
    }

    void ButtonLAF::timerCallback (int timerID)
    {
        if (timerID == momentaryTimer)
        {
            // Turns the button off without notification, so its listeners are not told; the
            // SafePointer is null if the button has been deleted.
            if (button != nullptr)
                button->setToggleState (false, juce::dontSendNotification);

            // Stopping here makes the reset happen once per release.
            stopTimer (momentaryTimer);
        }
        else if (timerID == blinkTimer)
        {
            // Every 500 ms the on picture swaps between frame 0 and frame 1: phase true shows
            // frame 0, then frame 1, then frame 0 again.
            onImage = frameOrEmpty (blinkPhase ? 0 : 1);
            blinkPhase = ! blinkPhase;

            // Look 0 has no picture, so it has nothing to repaint.
            if (button != nullptr && index != 0)
                button->repaint();
        }
    }
}
