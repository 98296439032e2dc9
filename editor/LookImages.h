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

    // The sizes a look draws with. The control's own size is stored as given; a
    // drawn size or centre of 0 or less falls back to the control's size or its middle.
    struct DrawSizes
    {
        float width, height, drawWidth, drawHeight, centreX, centreY;
    };

    DrawSizes resolveDrawSizes (float width, float height, float drawWidth, float drawHeight,
                                float centreX, float centreY) noexcept;
}
