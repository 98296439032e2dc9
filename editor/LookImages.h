// Where the looks find their pictures, and the sizing rule they share.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace LAFs
{
    // One embedded image: its bytes and their count (null and 0 for none).
    struct EmbeddedImage
    {
        const char* data = nullptr;
        int size = 0;

        bool exists() const noexcept { return data != nullptr && size > 0; }
        juce::Image load() const;
    };

    // Stores the sizes a look draws with and has it register again at the next
    // paint. The control's own size is stored as given; a drawn size or centre of 0
    // or less falls back to the control's size or its middle.
    template <typename Look>
    void storeDrawSizes (Look& look, float width, float height, float drawWidth, float drawHeight,
                         float centreX, float centreY) noexcept
    {
        look.width = width;
        look.height = height;
        look.drawWidth = drawWidth > 0.0f ? drawWidth : width;
        look.drawHeight = drawHeight > 0.0f ? drawHeight : height;
        look.centreX = centreX > 0.0f ? centreX : width * 0.5f;
        look.centreY = centreY > 0.0f ? centreY : height * 0.5f;
        look.needsAttach = true;
    }
}
