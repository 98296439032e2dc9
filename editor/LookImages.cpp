#include "LookImages.h"

#include "Filmstrip.h"

namespace LAFs
{
    juce::Image EmbeddedImage::load() const
    {
        return exists() ? loadEmbeddedImage (data, size) : juce::Image();
    }
}
