/*
 * Loads embedded images and fills in the draw sizes a look leaves unset.
 */
#include "LookImages.h"

#include "Filmstrip.h"

namespace LAFs
{
    juce::Image EmbeddedImage::load() const
    {
        // Missing bytes give an empty image without reaching the cache.
        return exists() ? loadEmbeddedImage (data, size) : juce::Image();
    }

    DrawSizes resolveDrawSizes (float width, float height, float drawWidth, float drawHeight,
                                float centreX, float centreY) noexcept
    {
        // Example: a 100 by 40 control with every drawn value 0 gives a drawn size of 100 by 40
        // and a centre at 50, 20.
        return { width,
                 height,
                 drawWidth > 0.0f ? drawWidth : width,
                 drawHeight > 0.0f ? drawHeight : height,
                 centreX > 0.0f ? centreX : width * 0.5f,
                 centreY > 0.0f ? centreY : height * 0.5f };
    }
}
