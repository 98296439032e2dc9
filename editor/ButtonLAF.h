// The look of every image switch: the off or the on frame of the picture that the
// look index selects, scaled into an area the owner sets. A momentary look sets its
// button back to off shortly after each release; a blinking look alternates the on
// picture between its two frames.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
    class ButtonLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Button::Listener
    {
    public:
        // Index 0-25 picks the picture; 0, 6 and 7 have none and draw nothing.
        ButtonLAF (int index, bool blink, bool momentary);
        ~ButtonLAF() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

        void timerCallback (int timerID) override;
        void buttonClicked (juce::Button*) override;

        // Decodes the index's picture (through the image cache) and cuts it into frames.
        void loadImages();

        // Off picture = frame 0, on picture = frame 1.
        void applyFrames();

        // Only for the copy button's look (index 17): true shows its second picture
        // pair (frames 2 and 3), false the first (frames 0 and 1). Does not repaint.
        void selectFramePair (bool secondPair);

        // The button's size and, where given above 0, the drawn size and its centre;
        // otherwise the picture fills the button. The next paint registers again.
        void setSizes (float newWidth, float newHeight,
                       float newDrawWidth = 0.0f, float newDrawHeight = 0.0f,
                       float newCentreX = 0.0f, float newCentreY = 0.0f);

        static constexpr int momentaryTimer = 3;
        static constexpr int blinkTimer = 4;
        static constexpr int blinkPeriod = 500;
        static constexpr int copyLookIndex = 17;

        int index = 0;
        bool blinkPhase = true;   // true: the next blink tick shows frame 0 as the on picture
        bool blink = false;
        juce::Component::SafePointer<juce::Button> button;
        bool momentary = false;
        int frameCount = 2;
        juce::Array<juce::Image> frames;
        juce::Image image;
        juce::Image onImage;
        juce::Image offImage;
        juce::Rectangle<float> drawArea;
        float width = 90.0f, height = 90.0f;
        float drawWidth = 0.0f, drawHeight = 0.0f;
        float centreX = 0.0f, centreY = 0.0f;
        bool needsAttach = true;
        int momentaryDelay = 300;   // milliseconds from release to the reset

    private:
        juce::Image frameOrEmpty (int frame) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
    };
}
