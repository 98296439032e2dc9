// The look of every knob: one frame of a vertical filmstrip chosen by the knob's
// position, a value box placed under the knob that fades in while the pointer is
// over it and out after it has left, and finer dragging with Ctrl held or with the
// right button. Each knob has a look of its own, built with its look index.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
    class SliderLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Label::Listener,
                      public juce::KeyListener,
                      public juce::Slider::Listener
    {
    public:
        // Index 0-19 picks the filmstrip and the geometry; 0 has no picture.
        explicit SliderLAF (int index);
        ~SliderLAF() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        void timerCallback (int timerID) override;

        void labelTextChanged (juce::Label*) override;
        void editorShown (juce::Label*, juce::TextEditor&) override;
        void editorHidden (juce::Label*, juce::TextEditor&) override;

        using juce::Component::keyPressed;
        bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

        void sliderValueChanged (juce::Slider*) override;

        // Loads the index's filmstrip (the lit or the dimmed one where there are two)
        // through the image cache and cuts it into frames.
        void loadFilmstrip();

        // Lit or dimmed filmstrip; repaints the knob.
        void setLit (bool shouldBeLit);

        // Gives the knob a value box or takes it away (the knob deletes its label).
        void setValueBoxShown (bool shouldBeShown);

        // Whether the knob's value box is shown and its text editor open.
        bool isValueBoxBeingEdited() const;

        // The knob's size and, where given above 0, the drawn width and the centre of
        // the drawn frame; otherwise the frame fills the knob's width.
        void setSizes (float newWidth, float newHeight,
                       float newDrawWidth = 0.0f, float newDrawHeight = 0.0f,
                       float newCentreX = 0.0f, float newCentreY = 0.0f);

        // The frame drawn for a position 0..1: halves round away from zero.
        int frameForPosition (float position) const noexcept;

        static constexpr int fadeInTimer = 0;
        static constexpr int fadeOutTimer = 1;
        static constexpr int leaveWatchTimer = 2;
        static constexpr int fadeInPeriod = 25;
        static constexpr int fadeOutPeriod = 50;
        static constexpr int leaveWatchPeriod = 50;

        int index = 0;
        bool lit = true;
        bool valueBoxShown = true;
        int frameCount = 100;
        juce::Array<juce::Image> frames;
        juce::Rectangle<float> drawArea;
        float width = 90.0f, height = 90.0f;
        float drawWidth = 0.0f, drawHeight = 0.0f;
        float centreX = 0.0f, centreY = 0.0f;
        bool needsAttach = true;
        juce::Component::SafePointer<juce::Label> valueBox;   // owned by the knob
        juce::Component::SafePointer<juce::Slider> slider;    // the knob, not owned
        juce::Font font { 17.0f };

    private:
        void applyValueBoxStyle (juce::Slider&);
        void startFadeIn();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
    };
}
