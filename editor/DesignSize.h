// The panel's design size in pixels. The artwork is drawn at twice this size,
// and the window keeps this shape at every size.
#pragma once

namespace DesignSize
{
    constexpr int width = 240, height = 689;
}
