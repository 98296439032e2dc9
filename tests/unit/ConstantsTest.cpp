#include <gtest/gtest.h>
#include "core/Constants.h"
TEST (Constants, PresetExtensionLength) { EXPECT_EQ (presetExtensionLength, 11); }
