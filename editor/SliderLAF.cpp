/*
 * Draws each knob from a per-index look. knobLook maps the index to a lit and an optional dimmed
 * filmstrip, a frame count and two placement factors, and loadFilmstrip turns the chosen strip
 * into frames. The first drawRotarySlider call after construction or after setValueBoxShown
 * attaches this object to the knob as mouse, key and slider listener and applies the value-box
 * style. Every paint after that picks a frame from the knob's position and stretches it into
 * drawArea. getSliderLayout and createSliderTextBox size and style the value box from the panel's
 * size, and the three timers fade that box in and out as the pointer comes and goes.
 */
#include "SliderLAF.h"

#include "BinaryData.h"
#include "DesignSize.h"
#include "Filmstrip.h"
#include "LookImages.h"

#include <cmath>

namespace LAFs
{
    namespace
    {
        // One row of the look table. A look with a dimmed strip swaps strips through setLit; with
        // only a lit strip, setLit reloads the same picture.
        struct KnobLook
        {
            EmbeddedImage litStrip;
            EmbeddedImage dimmedStrip;   // none: the lit strip serves both
            int frames = 0;              // 0: no picture
            // Example: with 0.8 and a centreY of 50, the frame is centred 40 pixels from the top.
            float verticalCentre = 1.0f; // the frame's centre, as a factor of centreY
            float valueBoxLift = 0.0125f; // the value box's distance from the knob's bottom, times the panel height
        };

        // Pastes the name into the pair of generated resource symbols, so KNB_voicing becomes
        // KNB_voicing_png and KNB_voicing_pngSize.
        #define VELMORA_IMAGE(name) EmbeddedImage { BinaryData::name##_png, BinaryData::name##_pngSize }

        // Looks up the look for an index. Any index outside the table, such as -1 or 20, gets the
        // default look, which has 0 frames and so no picture.
        const KnobLook& knobLook (int index)
        {
            static const KnobLook none;
            static const KnobLook table[] = {
                { {}, {}, 0, 1.0f, 0.0125f },                                                     //  0 stepped frequency
                { VELMORA_IMAGE (KNB_LB_freq), {}, 161, 0.8f, 0.0125f },                           //  1 LB frequency
                { VELMORA_IMAGE (KNB_LMB_freq), {}, 161, 0.8f, 0.0125f },                          //  2 LMB frequency
                { VELMORA_IMAGE (KNB_HMB_freq), {}, 161, 0.8f, 0.0125f },                          //  3 HMB frequency
                { VELMORA_IMAGE (KNB_HB_freq), {}, 161, 0.8f, 0.0125f },                           //  4 HB frequency
                { VELMORA_IMAGE (SL_LB_gain_L), VELMORA_IMAGE (SL_LB_gain_D), 92, 1.0f, 0.015f },   //  5 LB gain
                { VELMORA_IMAGE (SL_LMB_gain_L), VELMORA_IMAGE (SL_LMB_gain_D), 82, 1.0f, 0.015f }, //  6 LMB gain
                { VELMORA_IMAGE (SL_HMB_gain_L), VELMORA_IMAGE (SL_HMB_gain_D), 72, 1.0f, 0.015f }, //  7 HMB gain
                { VELMORA_IMAGE (SL_HB_gain_L), VELMORA_IMAGE (SL_HB_gain_D), 72, 1.0f, 0.015f },   //  8 HB gain
                { VELMORA_IMAGE (KNB_voicing), {}, 121, 0.8f, 0.0125f },                           //  9 voicing
                { VELMORA_IMAGE (SL_HP_freq_L), VELMORA_IMAGE (SL_HP_freq_D), 92, 1.0f, 0.015f },   // 10 high-pass
                { VELMORA_IMAGE (SL_LP_freq_L), VELMORA_IMAGE (SL_LP_freq_D), 72, 1.0f, 0.015f },   // 11 low-pass
                { VELMORA_IMAGE (SL_tremor_L), VELMORA_IMAGE (SL_tremor_D), 91, 0.8f, 0.02f },      // 12 tremor gain
                { VELMORA_IMAGE (KNB_main_out), {}, 121, 0.8f, 0.0125f },                          // 13 output gain
                { VELMORA_IMAGE (PCT_mode), {}, 3, 1.0f, 0.0125f },                                // 14 band type
                { VELMORA_IMAGE (KNB_LS_freq), {}, 131, 0.75f, 0.0125f },                          // 15 low-shelf frequency
                { VELMORA_IMAGE (SL_LS_gain_L), VELMORA_IMAGE (SL_LS_gain_D), 54, 1.0f, 0.0125f },  // 16 low-shelf gain
                { VELMORA_IMAGE (KNB_HS_freq), {}, 131, 0.75f, 0.0125f },                          // 17 high-shelf frequency
                { VELMORA_IMAGE (SL_HS_gain_L), VELMORA_IMAGE (SL_HS_gain_D), 54, 1.0f, 0.0125f },  // 18 high-shelf gain
                { VELMORA_IMAGE (KNB_SCRW), {}, 140, 0.5f, 0.0125f },                              // 19 mix
            };

            return index >= 0 && index < (int) std::size (table) ? table[index] : none;
        }

        #undef VELMORA_IMAGE

        // The size of the panel that holds the knob. Before the knob has a
        // parent the framework gives the main display's size; with no display
        // at all (a host asking for the editor without one) the panel's design
        // size stands in.
        juce::Point<float> panelSize (const juce::Slider& knob)
        {
            if (knob.getParentComponent() == nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                return { (float) DesignSize::width, (float) DesignSize::height };

            return { (float) knob.getParentWidth(), (float) knob.getParentHeight() };
        }

        // Colours for the value box: its text, its background at rest and while being edited, and
        // its outline.
        const juce::Colour valueBoxText { 0xffffffff };
        const juce::Colour valueBoxBackground { 0xa6000000 };
        const juce::Colour valueBoxEditingBackground { 0xff000000 };
        const juce::Colour valueBoxOutline { 0x00000000 };
    }

    SliderLAF::SliderLAF (int lookIndex)
        : index (lookIndex)
    {
        // Loads the strip at construction so that the first paint already has frames; `lit` starts
        // true, so the lit strip is used.
        loadFilmstrip();
    }

    // Stops all three timers first, so no callback reaches a half-destroyed object. `slider` is a
    // SafePointer, so it is non-null only while the knob still exists.
    SliderLAF::~SliderLAF()
    {
        stopTimer (fadeInTimer);
        stopTimer (fadeOutTimer);
        stopTimer (leaveWatchTimer);

        // The knob normally goes first; should it still be alive, it must not call back.
        if (slider != nullptr)
        {
            slider->removeListener (this);
            slider->removeMouseListener (this);
            slider->removeKeyListener (this);
        }
    }

    void SliderLAF::loadFilmstrip()
    {
        const auto& look = knobLook (index);
        juce::Image strip;

        // With 0 frames, frameCount keeps its previous value (100 at construction) and strip stays
        // a null image.
        if (look.frames > 0)
        {
            frameCount = look.frames;
            // Takes the dimmed strip only when the knob is unlit and the look has one. Example:
            // index 5, unlit, loads SL_LB_gain_D with 92 frames.
            strip = (lit || ! look.dimmedStrip.exists() ? look.litStrip : look.dimmedStrip).load();
        }

        frames = cutFilmstrip (strip, frameCount);
    }

    // Reloads the frames at once, so a caller only needs to set the state; the repaint happens
    // only once a knob is attached.
    void SliderLAF::setLit (bool shouldBeLit)
    {
        lit = shouldBeLit;
        loadFilmstrip();

        if (slider != nullptr)
            slider->repaint();
    }

    void SliderLAF::applyValueBoxStyle (juce::Slider& knob)
    {
        // The width and height given here do not place the box. getSliderLayout below sets
        // textBoxBounds itself. Hiding uses NoTextBox with a 1-by-1 size.
        if (valueBoxShown)
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) width, (int) (height * 0.01f));
        else
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
    }

    void SliderLAF::setValueBoxShown (bool shouldBeShown)
    {
        valueBoxShown = shouldBeShown;
        // Marks the knob for re-attaching, so the next paint applies the style again and resets
        // the fade.
        needsAttach = true;

        if (slider != nullptr)
            applyValueBoxStyle (*slider);
    }

    bool SliderLAF::isValueBoxBeingEdited() const
    {
        return valueBoxShown && valueBox != nullptr && valueBox->isBeingEdited();
    }

    void SliderLAF::setSizes (float newWidth, float newHeight, float newDrawWidth, float newDrawHeight,
                              float newCentreX, float newCentreY)
    {
        storeDrawSizes (*this, newWidth, newHeight, newDrawWidth, newDrawHeight, newCentreX, newCentreY);
    }

    int SliderLAF::frameForPosition (float position) const noexcept
    {
        // Maps 0..1 onto frames 0..frameCount-1. Example: 92 frames at 0.5 gives 91 × 0.5 = 45.5,
        // which rounds to 46; position 1 gives 91.
        return (int) std::lround ((float) (frameCount - 1) * position);
    }

    void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                      float, float, juce::Slider& knob)
    {
        // Attaching waits for the first paint, because only then is the knob known. Listening to
        // nested children as well lets mouse events over the value box reach this object.
        if (needsAttach)
        {
            getSliderLayout (knob);
            slider = &knob;
            knob.addListener (this);
            knob.addMouseListener (this, true);
            knob.addKeyListener (this);

            applyValueBoxStyle (knob);

            // A freshly shown box starts fully transparent, with every fade timer stopped, until
            // the pointer enters.
            if (valueBoxShown)
            {
                stopTimer (fadeInTimer);
                stopTimer (fadeOutTimer);
                stopTimer (leaveWatchTimer);

                if (valueBox != nullptr)
                    valueBox->setAlpha (0.0f);
            }

            needsAttach = false;
        }

        // The frame keeps its aspect ratio; a missing picture gives an empty area.
        const auto& first = frames.isEmpty() ? juce::Image() : frames.getReference (0);
        const auto aspect = first.getWidth() > 0 ? (float) first.getHeight() / (float) first.getWidth() : 0.0f;

        // Placement is used as soon as any one of the four sizes is above 0. Example: drawWidth
        // 80, aspect 1, centreX 45, centreY 50 and factor 0.8 give {5, 0, 80, 80}.
        if (drawWidth > 0.0f || drawHeight > 0.0f || centreX > 0.0f || centreY > 0.0f)
        {
            const auto w = drawWidth;
            const auto h = w * aspect;
            drawArea = { centreX - w * 0.5f, knobLook (index).verticalCentre * centreY - h * 0.5f, w, h };
        }
        else
        {
            drawArea = { 0.0f, 0.0f, drawWidth, drawWidth * aspect };
        }

        // The frame index is checked against the frames actually cut, not against frameCount,
        // because the two may differ when no picture was loaded.
        const auto frame = frameForPosition (sliderPos);

        if (juce::isPositiveAndBelow (frame, frames.size()) && ! drawArea.isEmpty())
        {
            const auto& picture = frames.getReference (frame);

            if (picture.isValid())
                g.drawImage (picture, drawArea, juce::RectanglePlacement::stretchToFit);
        }
    }

    // Computes the value box's bounds from the panel's size. Example: a panel of 800×500, a knob
    // of 90×90 and a lift of 0.015 give a box of 160×12 at x = 45 - 80 = -35 and y = (int) 82.5 -
    // 6 = 76.
    juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& knob)
    {
        const auto parent = panelSize (knob);
        const auto parentWidth = parent.x;
        const auto parentHeight = parent.y;

        juce::Slider::SliderLayout layout;
        layout.sliderBounds = { 0, 0, (int) width, (int) height };

        const auto boxWidth = (int) (parentWidth * 0.2f);
        const auto boxHeight = (int) (parentHeight * 0.025f);
        const auto lift = knobLook (index).valueBoxLift;
        layout.textBoxBounds = { (int) (width * 0.5f) - boxWidth / 2,
                                 (int) (height - parentHeight * lift) - boxHeight / 2,
                                 boxWidth,
                                 boxHeight };

        knob.repaint();
        return layout;
    }

    juce::Label* SliderLAF::createSliderTextBox (juce::Slider& knob)
    {
        auto* label = juce::LookAndFeel_V2::createSliderTextBox (knob);
        // Keeps a SafePointer to the label the knob owns, so the timers and isValueBoxBeingEdited
        // can reach it and see when it is gone.
        valueBox = label;

        label->setJustificationType (juce::Justification::centred);

        // The font scales with the panel: a panel 500 pixels tall gives a height of 11. The font
        // is stored in `font`, which fillTextEditorBackground reuses.
        font.setHeight (panelSize (knob).y * 0.022f);
        font.setHorizontalScale (0.8f);
        label->setFont (font);

        label->setColour (juce::Label::textColourId, valueBoxText);
        label->setColour (juce::Label::textWhenEditingColourId, valueBoxText);
        label->setColour (juce::Label::backgroundColourId, valueBoxBackground);
        label->setColour (juce::Label::backgroundWhenEditingColourId, valueBoxEditingBackground);
        label->setColour (juce::Label::outlineColourId, valueBoxOutline);

        return label;
    }

    void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
    {
        // Both changes make the editor repaint, so they are made only when needed:
        // made at every paint they would repaint the box for as long as it is open.
        if (editor.getJustificationType() != juce::Justification::centred)
            editor.setJustification (juce::Justification::centred);

        // The editor's text is 95% of the label's height and width scale. Example: a font height
        // of 11 gives 10.45.
        juce::Font wanted (font.getHeight() * 0.95f);
        wanted.setHorizontalScale (0.95f);

        if (editor.getFont() != wanted)
            editor.applyFontToAllText (wanted);
    }

    // Left empty, so the open editor has no outline.
    void SliderLAF::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

    // Sets the drag mode as each press begins. Velocity mode gives the finer dragging, and the
    // swap modifier decides how it is reached: Ctrl with the left button, or pressing the right
    // button itself.
    void SliderLAF::mouseDown (const juce::MouseEvent&)
    {
        if (slider == nullptr)
            return;

        const auto mods = juce::ModifierKeys::currentModifiers;

        if (mods.isLeftButtonDown())
            slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
        else if (mods.isRightButtonDown())
            slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);
    }

    // Cancels any fade-out and any leave-watch first, so a pointer that comes back interrupts the
    // fade and the box climbs from its current opacity.
    void SliderLAF::startFadeIn()
    {
        stopTimer (fadeOutTimer);
        stopTimer (leaveWatchTimer);
        startTimer (fadeInTimer, fadeInPeriod);
    }

    void SliderLAF::mouseEnter (const juce::MouseEvent&)
    {
        startFadeIn();
    }

    void SliderLAF::mouseMove (const juce::MouseEvent&)
    {
        // Restarts the fade only when it is not already running. This covers a pointer that moves
        // inside the knob after a fade-out has started.
        if (! isTimerRunning (fadeInTimer))
            startFadeIn();
    }

    void SliderLAF::mouseExit (const juce::MouseEvent&)
    {
        // Does not fade at once: the pointer may have moved onto the value box, which is checked
        // every 50 ms.
        startTimer (leaveWatchTimer, leaveWatchPeriod);
    }

    // Left empty; they exist to satisfy the listener interfaces.
    void SliderLAF::mouseDrag (const juce::MouseEvent&) {}
    void SliderLAF::mouseUp (const juce::MouseEvent&) {}
    void SliderLAF::mouseDoubleClick (const juce::MouseEvent&) {}

    void SliderLAF::timerCallback (int timerID)
    {
        // Does nothing until a knob, a value box and the shown state are all present.
        if (slider == nullptr || valueBox == nullptr || ! valueBoxShown)
            return;

        const auto alpha = valueBox->getAlpha();
        // The box takes clicks for editing only once it is at least faintly visible. This is
        // judged from the opacity before this tick's step.
        valueBox->setEditable (alpha >= 0.01f, false, false);

        // At +0.2 every 25 ms, the box reaches full opacity in about five ticks, or about 125 ms.
        if (timerID == fadeInTimer)
        {
            // The box keeps its opacity in steps of 1/255; the stored value decides.
            valueBox->setAlpha (alpha + 0.2f);

            if (valueBox->getAlpha() >= 1.0f)
                stopTimer (fadeInTimer);
        }
        else if (timerID == leaveWatchTimer)
        {
            // Fades out only when the pointer is over neither the knob nor the box and no edit is
            // open, so the box stays while the user types.
            if (! slider->isMouseOverOrDragging() && ! valueBox->isMouseOverOrDragging() && ! valueBox->isBeingEdited())
            {
                stopTimer (leaveWatchTimer);
                startTimer (fadeOutTimer, fadeOutPeriod);
            }
        }
        else if (timerID == fadeOutTimer)
        {
            // At -0.1 every 50 ms, a fully shown box disappears in about ten ticks, or about half
            // a second.
            valueBox->setAlpha (alpha - 0.1f);

            if (valueBox->getAlpha() <= 0.0f)
            {
                stopTimer (fadeOutTimer);
                // Once the box is invisible, any open editor is closed and its text discarded.
                valueBox->hideEditor (true);
            }
        }
    }

    // Left empty; they exist to satisfy the label and editor listener interfaces.
    void SliderLAF::labelTextChanged (juce::Label*) {}
    void SliderLAF::editorShown (juce::Label*, juce::TextEditor&) {}
    void SliderLAF::editorHidden (juce::Label*, juce::TextEditor&) {}

    bool SliderLAF::keyPressed (const juce::KeyPress&, juce::Component*)
    {
        juce::ModifierKeys::getCurrentModifiersRealtime();
        // Returning false lets the key go on to the knob's other key handlers.
        return false;
    }

    void SliderLAF::sliderValueChanged (juce::Slider*) {}
}
