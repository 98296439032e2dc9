// The state tree's settings entries and the state blob.
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "StateWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    bool matches (const juce::ValueTree& child, const juce::String& id, const juce::String& type)
    {
        return child.getType().toString().equalsIgnoreCase (type)
            && child.getProperty (idProperty).toString().equalsIgnoreCase (id);
    }

    bool hasChildOfType (const juce::ValueTree& root, const juce::String& type)
    {
        for (const auto& child : root)
            if (child.getType().toString() == type)
                return true;

        return false;
    }

    bool isExtra (const juce::ValueTree& child)
    {
        return child.getType().toString().equalsIgnoreCase (extraTag);
    }

    bool hasExtraChild (const juce::ValueTree& root)
    {
        for (const auto& child : root)
            if (isExtra (child))
                return true;

        return false;
    }

    void appendEntry (juce::ValueTree root, const juce::String& type, const juce::String& id, const juce::var& value,
                      juce::UndoManager* undoManager)
    {
        juce::ValueTree child { juce::Identifier (type) };
        child.setProperty (idProperty, id, undoManager);
        child.setProperty (valueProperty, value, undoManager);
        root.appendChild (child, undoManager);
    }

    void setEntry (juce::ValueTree root, const juce::var& value, const juce::String& id, const juce::String& type,
                   juce::UndoManager* undoManager)
    {
        bool found = false;

        for (auto child : root)
        {
            if (matches (child, id, type))
            {
                child.setProperty (valueProperty, value, undoManager);
                found = true;
            }
        }

        if (! found)
            appendEntry (root, type, id, value, undoManager);
    }

    // The preset-name entry: the first settings entry with exactly its key.
    juce::ValueTree findPresetNameEntry (const juce::ValueTree& root)
    {
        for (const auto& child : root)
            if (isExtra (child) && child.getProperty (idProperty).toString() == presetNameKey)
                return child;

        return {};
    }

    void setPresetNameEntry (juce::ValueTree root, const juce::String& name, juce::UndoManager* undoManager)
    {
        if (! hasExtraChild (root))
            return;

        if (auto entry = findPresetNameEntry (root); entry.isValid())
        {
            entry.setProperty (valueProperty, name, undoManager);
        }
        else
        {
            appendEntry (root, extraTag, presetNameKey, name, undoManager);
        }
    }

    void writeBlob (const juce::ValueTree& tree, juce::MemoryBlock& destData)
    {
        if (auto xml = tree.createXml())
            destData = StateWriter::blobOf (*xml);
    }

    // Whether the entry names a setting read as text (the preset name, the
    // version), by its id or by its first attribute, in any case.
    bool isTextSettingEntry (const juce::XmlElement& entry)
    {
        const auto id = entry.getStringAttribute ("id");
        const auto first = entry.getNumAttributes() > 0 ? entry.getAttributeValue (0) : juce::String();

        return std::any_of (textSettingKeys.begin(), textSettingKeys.end(),
                            [&] (auto* key) { return id.equalsIgnoreCase (*key) || first.equalsIgnoreCase (*key); });
    }

    // A setting held as text that is longer than maximumStoredTextLength
    // characters is cut to that length, as a name is wherever it enters, so
    // that a state taken is written back with every such setting in it.
    void takeStoredTextsSafely (juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
            if (child->hasAttribute ("value") && isTextSettingEntry (*child))
                if (const auto& stored = child->getStringAttribute ("value"); stored.length() > PresetFiles::maximumStoredTextLength)
                    child->setAttribute ("value", PresetFiles::storedText (stored));
    }

    // Settings entries that the plug-in reads as numbers.
    bool isNumericSetting (const juce::String& id)
    {
        return std::any_of (numericSettingKeys.begin(), numericSettingKeys.end(),
                            [&id] (auto* key) { return id.equalsIgnoreCase (*key); });
    }
}

juce::var PluginProcessor::getTreeValue (const juce::String& id, const juce::String& type)
{
    const juce::ScopedLock sl (stateLock);
    const auto root = parameterTree.state;

    if (hasChildOfType (root, type))
        for (const auto& child : root)
            if (matches (child, id, type))
                return child.getProperty (valueProperty);

    return juce::var ("Invalid Tree!!");
}

void PluginProcessor::setTreeValue (const juce::var& value, const juce::String& id, const juce::String& type)
{
    const juce::ScopedLock sl (stateLock);
    setEntry (parameterTree.state, value.isString() ? juce::var (PresetFiles::storedText (value.toString())) : value,
              id, type, &undoManager);
}

juce::String PluginProcessor::readPresetNameEntry()
{
    const juce::ScopedLock sl (stateLock);
    const auto root = parameterTree.state;

    if (! hasExtraChild (root))
        return "Empty";

    const auto entry = findPresetNameEntry (root);
    return entry.isValid() ? entry.getProperty (valueProperty).toString() : juce::String ("false");
}

void PluginProcessor::writePresetNameEntry (const juce::String& name)
{
    const juce::ScopedLock sl (stateLock);
    setPresetNameEntry (parameterTree.state, PresetFiles::storedText (name), &undoManager);
}

void PluginProcessor::getPresetState (const juce::String& name, juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);
    auto copy = parameterTree.copyState();
    setPresetNameEntry (copy, PresetFiles::storedText (name), nullptr);
    setEntry (copy, 0, redDotStateKey, extraTag, nullptr);
    writeBlob (copy, destData);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);
    writeBlob (parameterTree.copyState(), destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = PresetFiles::parseBinaryXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTreeType))
        return;

    const juce::ScopedLock sl (stateLock);
    takeStoredNumbersSafely (*xml);
    takeStoredTextsSafely (*xml);
    parameterTree.replaceState (juce::ValueTree::fromXml (*xml));
    ++statesLoaded;
}

void PluginProcessor::takeStoredNumbersSafely (juce::XmlElement& root) const
{
    // The framework reads a parameter's value from every child whose id names
    // it, whatever the child's type, with a number reader that is not safe for
    // outside text; the settings are read the same way. Each stored number is
    // therefore handed on as text that reader takes safely. A parameter's value
    // that is not a finite number keeps the parameter's current value (its
    // default, should that not be finite); a numeric setting that is not a
    // number reads as 0.
    for (auto* child : root.getChildIterator())
    {
        if (! child->hasAttribute ("value"))
            continue;

        const auto id = child->getStringAttribute ("id");
        const auto stored = child->getStringAttribute ("value");

        if (auto* parameter = parameterTree.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto number = PresetFiles::storedNumberText (stored, range.start, range.end);
            child->setAttribute ("value", number.value_or (juce::var ((double) currentPlainValue (*parameter)).toString()));
        }
        else if (isNumericSetting (id) || parameterIds.contains (id, true))
        {
            const auto number = PresetFiles::storedNumberText (stored, -PresetFiles::largestStoredSetting,
                                                               PresetFiles::largestStoredSetting);
            child->setAttribute ("value", number.value_or ("0"));
        }
    }
}

float PluginProcessor::currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    const auto current = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (current) ? current : plainDefaultValue (parameter);
}

float PluginProcessor::plainDefaultValue (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (ranged->getDefaultValue());

    return parameter.getDefaultValue();
}
