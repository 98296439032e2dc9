// Preset files: one state blob per file, in a folder shared by all instances
// of the plug-in. The operations keep no state of their own.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "XmlReader.h"
#include "../platform/Files.h"

#include <mutex>
#include <optional>

class PluginProcessor;

namespace PresetFiles
{
    // The product's folder in the documents folder ("Korvane/<product>"), or no
    // file when the platform has no documents folder.
    juce::File getProductFolder();

    // Full path of the preset folder, or an empty text when the platform has
    // no documents folder (preset storage is then off: nothing is listed or written).
    juce::String getPresetFolder();

    // Appends the folder's preset files to the list. With `tidy`, temporary
    // files that an interrupted write left behind (older than a minute) are
    // deleted first; a write in progress elsewhere is never touched.
    juce::StringArray findPresetFiles (const juce::String& folder, juce::StringArray list, bool tidy = true);

    // Writes the "Default" preset from the processor's state when the list has none.
    juce::StringArray ensureDefaultPreset (PluginProcessor& processor, juce::StringArray list);

    juce::StringArray moveDefaultFirst (juce::StringArray list);
    juce::StringArray sortByName (juce::StringArray list);

    // Stores each file's place in the list in its preset-index entry, where it has one.
    juce::StringArray renumberPresets (juce::StringArray list);

    // Stores each file's name in its preset-name entry, adding the entry where missing.
    juce::StringArray syncPresetNames (juce::StringArray list);

    // The largest preset file that is read: a blob holding the longest text
    // that is parsed (far beyond our own states of about 5 KB).
    constexpr size_t maximumPresetFileBytes = 8 + XmlReader::maximumTextBytes + 1;

    // Every read of a preset file goes through here: a regular file (links
    // followed) of at most maximumPresetFileBytes, checked before it is read,
    // so no pipe, device or huge file holds up an instance. False, with
    // `data` empty, for a file that cannot be read or is refused. `stamp`,
    // when given, receives the stamp of the file read.
    bool readPresetData (const juce::File& file, juce::MemoryBlock& data, Platform::FileStamp* stamp = nullptr);

    // The root element of a preset file's blob, or nothing when the file cannot
    // be read or does not parse.
    std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file);

    // The root element of one preset file, kept between reads: the file is read
    // and parsed again only when its stamp (size, modification time, identity)
    // has changed. A file changed so recently (by the later of its
    // modification and change times) that a later change could leave the same
    // stamp is read again on the next call. Any thread may ask.
    class CachedPreset
    {
    public:
        std::shared_ptr<const juce::XmlElement> read (const juce::File& file);

        // A file changed within this time of a read may change again without
        // its stamp telling: file times advance in steps of a few milliseconds.
        static constexpr juce::int64 settlingNs = 2000000000;

    private:
        std::mutex lock;
        juce::File file;
        std::optional<Platform::FileStamp> stamp;
        std::shared_ptr<const juce::XmlElement> root;
    };

    // Whether a blob's root element is the state type (any case).
    bool hasRootType (const juce::XmlElement& root);

    // Whether a blob's root is in the form this plug-in writes: the state type
    // holding entries that hold nothing further.
    bool isOwnFormat (const juce::XmlElement& root);

    // Whether an entry's first attribute (its identifier) is exactly this one.
    bool firstAttributeIs (const juce::XmlElement& entry, const juce::String& id);

    // Whether a child of a preset's root is the entry of this type (any case)
    // and identifier, as the readers of the "Default" preset match entries.
    bool isPresetEntry (const juce::XmlElement& child, const juce::String& type, const juce::String& id);

    // What presetValue gives when a preset holds no value for the entry.
    constexpr const char* noPresetValue = "InvalidTree";

    // The value that the readers of the "Default" preset take from a
    // preset's root: the second attribute of the first entry that
    // isPresetEntry finds, as a number read safely (as it stands when it
    // holds no digit), or noPresetValue when the root is not the state type,
    // holds no such entry, or the number cannot be read.
    juce::var presetValue (const juce::XmlElement& root, const juce::String& id, const juce::String& type);

    // Writes the value into every entry of a preset's root that isPresetEntry
    // finds, when the root holds an entry of that type; an entry is added
    // first when no child's first attribute is the identifier.
    void setPresetValue (juce::XmlElement& root, const juce::String& text, const juce::String& id, const juce::String& type);

    // Reads each file of the list, lets `change` edit its root (it gets the root,
    // the file's place in the list and the file) and writes the file back. Only
    // files in our own format are touched; every other file stays as it is.
    void rewriteEach (const juce::StringArray& list,
                      const std::function<void (juce::XmlElement&, int, const juce::File&)>& change);

    // The root element of a state blob, or nothing when the blob is damaged:
    // too short, another magic, a stated length that is not positive, or text
    // that the XML reader could not take safely (see XmlReader).
    std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int sizeInBytes);

    // A number stored as text in a state or a preset file, as text that the
    // framework's number readers take safely: plain decimal text within the
    // bounds is kept as it is, any other finite number is written anew, held
    // within the bounds; anything else (not a number, not finite) gives nothing.
    std::optional<juce::String> storedNumberText (const juce::String& stored, double lowest, double highest);

    // The bounds of a stored number that is not a parameter's value.
    constexpr double largestStoredSetting = 1.0e9;

    // Encodes the element as a state blob and replaces the file with it.
    bool writePresetBlob (const juce::XmlElement& element, const juce::File& file);

    // Replaces the file's content as a whole: the data goes into a temporary
    // file beside it, which takes the file's place only once it is complete.
    // A failed write leaves the file exactly as it was. Unchanged content is
    // not written again.
    bool replaceFileSafely (const juce::File& file, const juce::MemoryBlock& data);

    bool isDefaultPresetFile (const juce::String& path);

    // How many times this process has written a "Default" preset, so that a
    // value read from it can tell when to read it again.
    juce::uint32 defaultPresetWrites();

    // A preset name, or another setting held as text, holds at most this
    // many characters; a longer one is cut where it enters, so that every
    // such setting fits in what the plug-in writes.
    constexpr int maximumStoredTextLength = 10000;

    // A name or a text setting as the plug-in keeps it, wherever it enters
    // (a file name, a name typed, a state or preset taken): each character
    // that XML 1.0 does not allow, and each byte sequence that is not UTF-8,
    // becomes U+FFFD, and it holds at most maximumStoredTextLength characters.
    juce::String storedText (const juce::String& text);

    // The preset's name: the file name less the extension, kept as storedText
    // keeps it (a file name made on another system may hold any bytes).
    juce::String presetNameOf (const juce::String& path);

    namespace Testing
    {
        // Makes the next `count` writes fail after half of their data, as a
        // full disk would.
        void failNextWrites (int count);

        // How many bytes this process has read from preset files.
        juce::int64 bytesRead();

        // Calls the function, on the reading thread, before each read of a
        // preset file (none: nothing is called). Set it only while no file is read.
        void beforeEachRead (std::function<void (const juce::File&)> function);
    }
}
