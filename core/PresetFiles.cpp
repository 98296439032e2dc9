#include "PresetFiles.h"
#include "Constants.h"
#include "../platform/Documents.h"

namespace PresetFiles
{
    juce::String getPresetFolder()
    {
        const auto base = Platform::getDocumentsFolder();

        if (base == juce::File())
            return {};

        return base.getChildFile ("Korvane/" + productFolderName + "/Presets").getFullPathName();
    }
}
