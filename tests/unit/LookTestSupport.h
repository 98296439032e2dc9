// Shared pieces of the control and look tests: knobs and switches wired to their
// looks as the panel wires them, synthetic mouse events, and image comparison.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ButtonLAF.h"
#include "editor/Controls.h"
#include "editor/Filmstrip.h"
#include "editor/SliderLAF.h"

namespace LookTest
{
    // A mouse event from the main mouse source at a point of the component.
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                 clicks, false };
    }

    // The frames of an embedded picture strip, cut apart as the looks cut them.
    inline juce::Array<juce::Image> embeddedFrames (const char* data, int size, int count = 2)
    {
        return cutFilmstrip (loadEmbeddedImage (data, size), count);
    }

    // Paints a component with its children into a transparent image of its size.
    inline juce::Image paint (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    // Draws one picture into the area, as the looks do, on a transparent image.
    inline juce::Image drawn (const juce::Image& picture, juce::Rectangle<float> area, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
        return image;
    }

    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return false;

        return true;
    }

    inline bool isBlank (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // A knob with its look inside a parent of the panel's size, as the panel builds
    // it. The look is declared before the knob, so it outlives it.
    template <typename Knob = MSlider>
    struct KnobRig
    {
        KnobRig (int index, juce::Rectangle<int> bounds, int parentWidth = 240, int parentHeight = 689)
            : look (index), knob ("knob")
        {
            parent.setSize (parentWidth, parentHeight);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setLookAndFeel (&look);
            parent.addAndMakeVisible (knob);
            knob.setBounds (bounds);
        }

        ~KnobRig() { knob.setLookAndFeel (nullptr); }

        void setSizes() { look.setSizes ((float) knob.getWidth(), (float) knob.getHeight()); }

        juce::Image paint() { return LookTest::paint (knob); }

        // Sizes the look and paints once, which attaches it; returns the value box.
        juce::Label* attach()
        {
            setSizes();
            paint();
            return look.valueBox.getComponent();
        }

        LAFs::SliderLAF look;
        juce::Component parent;
        Knob knob;
    };

    // An image switch with its look, sized and set up as the panel sets its buttons.
    struct ButtonRig
    {
        ButtonRig (int index, bool blink, bool momentary, int width, int height, bool withSizes = true)
            : look (index, blink, momentary)
        {
            button.setClickingTogglesState (true);
            button.setLookAndFeel (&look);
            button.setSize (width, height);
            button.setVisible (true);

            if (withSizes)
                look.setSizes ((float) width, (float) height);
        }

        ~ButtonRig() { button.setLookAndFeel (nullptr); }

        juce::Image paint() { return LookTest::paint (button); }

        // A press and release in the middle, then the release as the look hears it.
        void click()
        {
            const auto e = mouseEvent (button, button.getLocalBounds().getCentre().toFloat(),
                                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            auto& component = static_cast<juce::Component&> (button);   // the button's handlers, as the framework calls them
            component.mouseDown (e);
            component.mouseUp (e);
            look.mouseUp (e);
        }

        LAFs::ButtonLAF look;
        MToggleButton button;
    };
}
