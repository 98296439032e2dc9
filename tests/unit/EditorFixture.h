// Opens the plug-in's editor as a host's wrapper does: asked for through
// createEditorIfNeeded, placed in a window of its own on the desktop, and
// announced to the processor before it is deleted.
#pragma once

#include "ProcessorFixture.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace TestSupport
{
    // Lets the message loop run: timers, repaints, asynchronous calls.
    inline void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Moves the pointer and presses (and releases) the left button through the
    // X server, so the event reaches the window as a user's click does.
    inline void pointerTo (juce::Point<int> screenPosition)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
            XFlush (display);
            XCloseDisplay (display);
        }

        pumpMessages (60);
    }

    inline void pressButton (bool down)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
            XFlush (display);
            XCloseDisplay (display);
        }

        pumpMessages (60);
    }

    inline void clickAt (juce::Point<int> screenPosition)
    {
        pointerTo (screenPosition);
        pressButton (true);
        pressButton (false);
    }

    // Writes what the component draws to screenshots/<name>.png in the build folder.
    inline juce::File saveScreenshot (juce::Component& component, const juce::String& name)
    {
        const auto file = juce::File (VELMORA_BINARY_DIR).getChildFile ("screenshots").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        return file;
    }

    // The top-level window that holds an editor and follows its size.
    class HostWindow : public juce::Component
    {
    public:
        explicit HostWindow (juce::Component& content)
        {
            addAndMakeVisible (content);
            setSize (content.getWidth(), content.getHeight());
            setOpaque (true);
            addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            setTopLeftPosition (20, 20);
            setVisible (true);

            // Without a window manager nothing hands out the keyboard focus;
            // take it as a host's frame window would have it.
            toFront (true);
        }

        ~HostWindow() override
        {
            removeAllChildren();
        }

        void paint (juce::Graphics& g) override            { g.fillAll (juce::Colours::black); }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getWidth(), child->getHeight());
        }
    };
}

class EditorFixture : public ProcessorFixture
{
protected:
    void TearDown() override
    {
        closeEditor();
        TestSupport::pumpMessages (20);
        ProcessorFixture::TearDown();
    }

    PluginEditor& openEditor()
    {
        closeEditor();

        auto* created = processor->createEditorIfNeeded();
        editor = dynamic_cast<PluginEditor*> (created);
        EXPECT_NE (editor, nullptr);

        window = std::make_unique<TestSupport::HostWindow> (*created);
        TestSupport::pumpMessages();
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor);
            delete editor;
            editor = nullptr;
            window.reset();
        }
    }

    PluginEditor* editor = nullptr;
    std::unique_ptr<TestSupport::HostWindow> window;
};
