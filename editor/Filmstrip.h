// Filmstrips: images that hold the frames of a knob or button stacked vertically.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Cuts a vertical filmstrip into frameCount frames, frame 0 at the top. The frame
// height is the image height divided by frameCount (integer division), and every
// frame is a clipped view of the strip: it shares the strip's pixels. An empty
// strip gives frameCount empty frames; a frameCount below 1 gives no frames.
juce::Array<juce::Image> cutFilmstrip (const juce::Image& strip, int frameCount);

// Decodes an embedded image through the framework's image cache, which decodes a
// given array once and hands the same image to later requests while it keeps it.
// Data that does not decode gives an empty image.
juce::Image loadEmbeddedImage (const void* data, int dataSize);
