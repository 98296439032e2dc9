/*
 * Makes the shared entries of a state that is about to overwrite the "Default" preset match that
 * file's current ones. keepThoseOfDefaultPreset reads both the file and the blob, has takeThoseOf
 * swap the entries in the tree, and writes the blob anew.
 */
#include "SharedSettings.h"
#include "Constants.h"
#include "PresetFiles.h"
#include "StateWriter.h"

namespace SharedSettings
{
    void takeThoseOf (const juce::XmlElement& held, juce::XmlElement& state)
    {
        struct Entry
        {
            const juce::String& tag;
            const juce::String& id;
        };

        const Entry shared[] = {
            { extraTag, labelModeKey }, { paramTag, kv_q735_hpfpos_btn }, { extraTag, widthKey }, { extraTag, heightKey }
        };

        for (const auto& entry : shared)
        {
            // The file's entries take the place of the state's first one (or go
            // at the end); a shared entry the file lacks is left out.
            int position = -1;

            // Walking backwards keeps the lower indices valid as children are removed, and leaves
            // position at the first match: with matches at 2 and 5, 5 goes first, then 2, so
            // position is 2.
            for (int i = state.getNumChildElements(); --i >= 0;)
            {
                if (auto* child = state.getChildElement (i); PresetFiles::isPresetEntry (*child, entry.tag, entry.id))
                {
                    state.removeChildElement (child, true);
                    position = i;
                }
            }

            for (auto* child : held.getChildIterator())
                if (PresetFiles::isPresetEntry (*child, entry.tag, entry.id))
                    state.insertChildElement (new juce::XmlElement (*child), position < 0 ? -1 : position++);
        }
    }

    void keepThoseOfDefaultPreset (const juce::File& target, juce::MemoryBlock& blob)
    {
        if (! PresetFiles::isDefaultPresetFile (target.getFullPathName()))
            return;

        const auto held = PresetFiles::readPreset (target);
        auto state = PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize());

        // Any unreadable side leaves the blob untouched.
        if (held == nullptr || state == nullptr || ! PresetFiles::hasRootType (*held))
            return;

        takeThoseOf (*held, *state);
        blob = StateWriter::blobOf (*state);
    }
}
