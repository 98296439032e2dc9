/*
 * Splits filmstrip images into frames and decodes embedded images through the image cache.
 */
#include "Filmstrip.h"

juce::Array<juce::Image> cutFilmstrip (const juce::Image& strip, int frameCount)
{
    juce::Array<juce::Image> frames;

    if (frameCount < 1)
        return frames;

    const auto width = strip.getWidth();
    // Integer division: a 100-pixel strip cut into 3 frames gives 33-pixel frames, and the bottom
    // pixel row is never used.
    const auto frameHeight = strip.getHeight() / frameCount;
    frames.ensureStorageAllocated (frameCount);

    for (int i = 0; i < frameCount; ++i)
        frames.add (strip.getClippedImage ({ 0, (int) ((float) i * (float) frameHeight), width, frameHeight }));

    return frames;
}

juce::Image loadEmbeddedImage (const void* data, int dataSize)
{
    if (data == nullptr || dataSize <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, dataSize);
}
