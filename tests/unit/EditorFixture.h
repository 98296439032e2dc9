// Opens the plug-in's editor as a host's wrapper does: asked for through
// createEditorIfNeeded, placed in a window of its own on the desktop, and
// announced to the processor before it is deleted.
#pragma once

#include "ProcessorFixture.h"
#include "editor/PluginEditor.h"
#include "WindowSupport.h"   // after the editor: X11 defines names the framework uses

namespace TestSupport
{
    // The component's direct children of the given type.
    template <typename Type>
    juce::Array<Type*> childrenOfType (juce::Component& parent)
    {
        juce::Array<Type*> found;

        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                found.add (typed);

        return found;
    }

    // The first window on the desktop of the given type.
    template <typename Type>
    Type* findOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
                return found;

        return nullptr;
    }

    // The first component of the given type among the nested children, depth first.
    template <typename Type>
    Type* findInside (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

            if (auto* found = findInside<Type> (*child))
                return found;
        }

        return nullptr;
    }

    // Writes what the component draws to screenshots/<name>.png in the build folder.
    inline juce::File saveScreenshot (juce::Component& component, const juce::String& name)
    {
        saveScreenshot (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), name);
        return screenshotFile (name);
    }
}

class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        if (displayLock == nullptr)
            displayLock = std::make_unique<TestSupport::DisplayLock>();

        ProcessorFixture::SetUp();
    }

    // Handing on the display lets go of every key and button still held.
    void TearDown() override
    {
        closeEditor();
        TestSupport::handlePendingMessages();
        ProcessorFixture::TearDown();
        displayLock.reset();
    }

    PluginEditor& openEditor()
    {
        closeEditor();

        auto* created = processor->createEditorIfNeeded();
        editor = dynamic_cast<PluginEditor*> (created);
        EXPECT_NE (editor, nullptr);

        // Shown and drawn once: the knobs' value boxes, for one, are made at the first paint.
        window = std::make_unique<TestSupport::HostWindow> (*created);
        TestSupport::handlePendingMessages();
        TestSupport::waitForPaint (*created);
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

    std::unique_ptr<TestSupport::DisplayLock> displayLock;
    PluginEditor* editor = nullptr;
    std::unique_ptr<TestSupport::HostWindow> window;
};
