/*
 * Finds, reads, checks and rewrites the preset files kept in the product's preset folder. Each
 * preset is a blob of an eight-byte header followed by XML text; parseBinaryXml reads it and
 * writePresetBlob writes it through replaceFileSafely, which writes a hidden temporary file and
 * renames it over the target. Listing skips those temporary files and, when tidying, deletes the
 * stale ones. rewriteEach drives the bulk edits (renumbering, name sync) by reading each listed
 * file, changing its root and writing it back. CachedPreset keeps a parsed file for repeated reads
 * until the file's stamp changes, and a counter of successful "Default" writes lets callers notice
 * a rewritten default.
 */
#include "PresetFiles.h"
#include "Constants.h"
#include "NumberText.h"
#include "PluginProcessor.h"
#include "StateWriter.h"
#include "XmlCharacters.h"
#include "../platform/Documents.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace PresetFiles
{
    namespace
    {

        // A temporary file older than this (one minute) is taken as left behind by a write that
        // never finished, and tidying deletes it.
        constexpr juce::int64 staleTemporaryAgeMs = 60 * 1000;
        constexpr juce::uint32 blobMagic = 0x21324356;   // "VC2!", stored little-endian
        // Four bytes of magic and four of stated text length, both little-endian, before the XML
        // text.
        constexpr int blobHeaderSize = 8;
        // How many coming writes are cut to half their data and reported as failed; set only
        // through Testing::failNextWrites.
        std::atomic<int> writesToFail { 0 };
        // Counts the successful writes of a "Default" preset in this process; a caller compares it
        // with the count it last saw.
        std::atomic<juce::uint32> defaultWrites { 0 };
        std::atomic<juce::int64> presetBytesRead { 0 };
        std::function<void (const juce::File&)> readHook;

        // Temporary files from replaceFileSafely start with "." (".write-..."), so this test is
        // what keeps them out of the preset list.
        bool isTemporaryName (const juce::String& fileName)
        {
            return fileName.startsWithChar ('.');
        }

        juce::Array<juce::File> listPresetFiles (const juce::File& folder)
        {
            if (! folder.isDirectory())
                return {};

            return folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
        }

        // Optional sign, at most nine digits before the point and at most
        // twenty after it: text that the framework reads without overflow.
        bool isPlainDecimal (const juce::String& text)
        {
            const auto* p = text.toRawUTF8();
            // Consumes the run of digits at p and accepts it only if it has at least one and at
            // most `most` digits, so "12." and ".5" both fail.
            const auto digitsFrom = [&p] (int most)
            {
                int n = 0;

                for (; *p >= '0' && *p <= '9'; ++p)
                    ++n;

                return n >= 1 && n <= most;
            };

            if (*p == '-')
                ++p;

            if (! digitsFrom (9))
                return false;

            // For example "-12.5" passes, while "1e5" fails at the final check because "e" is left
            // over.
            if (*p == '.' && (++p, ! digitsFrom (20)))
                return false;

            return *p == 0;
        }

        bool isEntry (const juce::XmlElement& child, const juce::String& key)
        {
            return child.getTagName().equalsIgnoreCase (extraTag)
                && child.getStringAttribute ("id").equalsIgnoreCase (key);
        }
    }

    juce::File getProductFolder()
    {
        const auto base = Platform::getDocumentsFolder();

        // Built when asked, not at load time: the product name lives in another file.
        return base == juce::File() ? juce::File() : base.getChildFile ("Korvane/" + productFolderName);
    }

    juce::String getPresetFolder()
    {
        const auto product = getProductFolder();
        return product == juce::File() ? juce::String() : product.getChildFile ("Presets").getFullPathName();
    }

    // Appends the folder's preset files to the given list; an empty or relative folder leaves the
    // list unchanged. With tidy set, stale temporary files are deleted before listing.
    juce::StringArray findPresetFiles (const juce::String& folder, juce::StringArray list, bool tidy)
    {
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            return list;

        const juce::File directory (folder);

        if (tidy)
        {
            const auto now = juce::Time::getCurrentTime();

            for (auto& file : listPresetFiles (directory))
                if (isTemporaryName (file.getFileName())
                     && (now - file.getLastModificationTime()).inMilliseconds() > staleTemporaryAgeMs)
                    file.deleteFile();
        }

        for (auto& file : listPresetFiles (directory))
            if (! isTemporaryName (file.getFileName()))
                list.add (file.getFullPathName());

        return list;
    }

    bool isDefaultPresetFile (const juce::String& path)
    {
        return juce::File (path).getFileName().equalsIgnoreCase ("Default" + presetExtension);
    }

    juce::uint32 defaultPresetWrites()
    {
        return defaultWrites.load();
    }

    // Keeps only characters allowed in XML, then cuts the result to maximumStoredTextLength
    // characters.
    juce::String storedText (const juce::String& text)
    {
        const auto allowed = XmlCharacters::withAllowedCharacters (text);
        return allowed.length() > maximumStoredTextLength ? allowed.substring (0, maximumStoredTextLength) : allowed;
    }

    juce::String presetNameOf (const juce::String& path)
    {
        // Taken from the path's bytes: the framework's text functions miscount
        // a name that is not UTF-8 (one made in Latin-1 on another system).
        const auto* const full = path.toRawUTF8();
        const auto* const separator = std::strrchr (full, (char) juce::File::getSeparatorChar());
        const auto* const fileName = separator != nullptr ? separator + 1 : full;
        // The extension is dropped by its length in characters, and the name is then filtered and
        // cut as any stored text is.
        return storedText (XmlCharacters::withAllowedCharacters (fileName, std::strlen (fileName)).dropLastCharacters (presetExtensionLength));
    }

    // When no listed path is a "Default" preset, the processor's current state is written as one
    // and its path appended; with no preset folder the list comes back unchanged.
    juce::StringArray ensureDefaultPreset (PluginProcessor& processor, juce::StringArray list)
    {
        for (auto& path : list)
            if (isDefaultPresetFile (path))
                return list;

        const auto folder = getPresetFolder();

        if (folder.isEmpty())
            return list;

        const auto file = juce::File (folder).getChildFile ("Default" + presetExtension);
        file.getParentDirectory().createDirectory();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        replaceFileSafely (file, state);

        list.add (file.getFullPathName());
        return list;
    }

    juce::StringArray moveDefaultFirst (juce::StringArray list)
    {
        for (int i = 0; i < list.size(); ++i)
        {
            if (isDefaultPresetFile (list[i]))
            {
                // A swap, not a move: the entry that was first takes the "Default" preset's old
                // place.
                list.getReference (0).swapWith (list.getReference (i));
                break;
            }
        }

        return list;
    }

    // A bubble sort of the entries from index 1 on, leaving index 0 (where moveDefaultFirst puts
    // "Default") in place. For [Default, c, a, b] the first pass swaps c with a and then c with b,
    // giving [Default, a, b, c]; n - 2 passes sort the n - 1 entries.
    juce::StringArray sortByName (juce::StringArray list)
    {
        const auto n = list.size();
        const auto sortName = [&list] (int i) { return juce::File (list[i]).getFileNameWithoutExtension(); };

        for (int pass = 0; pass < n - 2; ++pass)
            for (int j = 2; j < n; ++j)
                if (! (sortName (j - 1).compareIgnoreCase (sortName (j)) < 0))
                    list.getReference (j - 1).swapWith (list.getReference (j));

        return list;
    }

    juce::StringArray renumberPresets (juce::StringArray list)
    {
        // Each file's index entry takes the file's position in the list; files without such an
        // entry are written back unchanged.
        rewriteEach (list, [] (juce::XmlElement& root, int index, const juce::File&)
        {
            for (auto* child : root.getChildIterator())
                if (isEntry (*child, presetIndexKey))
                    child->setAttribute ("value", (double) index);
        });

        return list;
    }

    // Every name entry is set to the file's own name, and one is added where the file has none, so
    // a renamed file reports its new name.
    juce::StringArray syncPresetNames (juce::StringArray list)
    {
        rewriteEach (list, [] (juce::XmlElement& root, int, const juce::File& file)
        {
            const auto name = presetNameOf (file.getFullPathName());
            bool found = false;

            for (auto* child : root.getChildIterator())
            {
                if (isEntry (*child, presetNameKey))
                {
                    found = true;

                    if (child->getStringAttribute ("value") != name)
                        child->setAttribute ("value", name);
                }
            }

            if (! found)
            {
                auto* entry = root.createNewChildElement (extraTag);
                entry->setAttribute ("id", presetNameKey);
                entry->setAttribute ("value", name);
            }
        });

        return list;
    }

    bool hasRootType (const juce::XmlElement& root)
    {
        return root.getTagName().equalsIgnoreCase (stateTreeType);
    }

    // Only a flat tree counts as own format: the right root type and children that are plain
    // elements with no text and no children of their own. rewriteEach leaves anything else
    // untouched.
    bool isOwnFormat (const juce::XmlElement& root)
    {
        if (! hasRootType (root))
            return false;

        for (auto* child : root.getChildIterator())
            if (child->isTextElement() || child->getNumChildElements() > 0)
                return false;

        return true;
    }

    // Matches on the value of the first attribute whatever its name, so an entry whose "id" is not
    // written first does not match.
    bool firstAttributeIs (const juce::XmlElement& entry, const juce::String& id)
    {
        return entry.getNumAttributes() > 0 && entry.getAttributeValue (0) == id;
    }

    bool isPresetEntry (const juce::XmlElement& child, const juce::String& type, const juce::String& id)
    {
        return child.getTagName().equalsIgnoreCase (type) && firstAttributeIs (child, id);
    }

    // Text with no digit comes back as it stands; text with digits comes back as a bounded, plain
    // number, or as noPresetValue when it is not a finite number. A wrong root type or no matching
    // entry also gives noPresetValue.
    juce::var presetValue (const juce::XmlElement& root, const juce::String& id, const juce::String& type)
    {
        if (! hasRootType (root))
            return noPresetValue;

        for (auto* child : root.getChildIterator())
        {
            if (! isPresetEntry (*child, type, id))
                continue;

            // Every caller reads the value as a number, with the framework's
            // readers: outside text reaches them only as a number read safely.
            const auto stored = child->getNumAttributes() > 1 ? child->getAttributeValue (1) : juce::String();

            if (! stored.containsAnyOf ("0123456789"))
                return stored;

            const auto number = storedNumberText (stored, -largestStoredSetting, largestStoredSetting);
            return number.has_value() ? juce::var (*number) : juce::var (noPresetValue);
        }

        return noPresetValue;
    }

    // Nothing is written unless some child already has the tag `type`. A new entry is added only
    // when no child of any tag has `id` as its first attribute value; then every matching entry
    // receives the text.
    void setPresetValue (juce::XmlElement& root, const juce::String& text, const juce::String& id, const juce::String& type)
    {
        bool hasType = false, hasId = false;

        for (auto* child : root.getChildIterator())
        {
            hasType = hasType || child->getTagName().equalsIgnoreCase (type);
            hasId = hasId || firstAttributeIs (*child, id);
        }

        if (! hasType)
            return;

        if (! hasId)
        {
            auto* entry = root.createNewChildElement (type);
            entry->setAttribute ("id", id);
            entry->setAttribute ("value", text);
        }

        for (auto* child : root.getChildIterator())
            if (isPresetEntry (*child, type, id))
                child->setAttribute ("value", text);
    }

    // Every preset read passes here, so the test hook sees it and the byte count grows by what was
    // read, even when the read fails.
    bool readPresetData (const juce::File& file, juce::MemoryBlock& data, Platform::FileStamp* stamp)
    {
        if (readHook)
            readHook (file);

        const auto read = Platform::readRegularFile (file, maximumPresetFileBytes, data, stamp);
        presetBytesRead += (juce::int64) data.getSize();
        return read;
    }

    std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (! readPresetData (file, data) || data.getSize() == 0)
            return nullptr;

        return parseBinaryXml (data.getData(), (int) data.getSize());
    }

    // A cached root is returned only when the same file is asked for and its current stamp equals
    // the stamp kept; a missing file gives no stamp and so is never served from the cache.
    std::shared_ptr<const juce::XmlElement> CachedPreset::read (const juce::File& target)
    {
        const auto now = Platform::stampOf (target);

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (now.has_value() && target == file && stamp == now)
                return root;
        }

        // Read without the lock, so that no caller waits on another's disk access.
        std::shared_ptr<const juce::XmlElement> read;
        juce::MemoryBlock data;
        Platform::FileStamp readStamp;

        if (now.has_value() && readPresetData (target, data, &readStamp))
            read = parseBinaryXml (data.getData(), (int) data.getSize());

        const std::lock_guard<std::mutex> guard (lock);
        file = target;
        root = read;
        // The old stamp is cleared before the new one is decided, so a failed or unsettled read
        // leaves nothing that could match on the next call.
        stamp.reset();

        // Kept only once the file has settled; until then the next call reads it again.
        if (now.has_value() && juce::Time::currentTimeMillis() * 1000000 - readStamp.lastChangeNs() >= settlingNs)
            stamp = readStamp;

        return read;
    }

    // Unreadable files and those not in own format are skipped; the rest are written back even if
    // the change altered nothing, and replaceFileSafely then leaves identical bytes on disk.
    void rewriteEach (const juce::StringArray& list,
                      const std::function<void (juce::XmlElement&, int, const juce::File&)>& change)
    {
        for (int i = 0; i < list.size(); ++i)
        {
            const juce::File file (list[i]);
            auto xml = readPreset (file);

            if (xml == nullptr || ! isOwnFormat (*xml))
                continue;

            change (*xml, i, file);
            writePresetBlob (*xml, file);
        }
    }

    // Anything not longer than the header, with the wrong magic or a non-positive stated length,
    // gives nullptr.
    std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= blobHeaderSize)
            return nullptr;

        const auto* bytes = static_cast<const char*> (data);
        const auto statedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic || statedLength <= 0)
            return nullptr;

        // The text never reaches further than the blob says it does, nor past
        // the bytes handed over, and it ends at its first zero byte.
        const auto* text = bytes + blobHeaderSize;
        // For example 100 bytes handed over with a stated length of 200 give a limit of 92, the
        // bytes actually present after the header.
        const auto limit = (size_t) juce::jmin (sizeInBytes - blobHeaderSize, statedLength);
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, limit));

        return XmlReader::parse (text, zero != nullptr ? (size_t) (zero - text) : limit);
    }

    // Gives nullopt when the text does not read as a finite number. A plain decimal inside the
    // range comes back unchanged, so "3.50" stays "3.50"; otherwise the number is held to the
    // range and rewritten, so "1e3" with a highest of 100 becomes "100".
    std::optional<juce::String> storedNumberText (const juce::String& stored, double lowest, double highest)
    {
        const auto number = NumberText::readFinite (stored);

        if (! number.has_value())
            return std::nullopt;

        const auto held = juce::jlimit (lowest, highest, *number);

        if (held == *number && isPlainDecimal (stored))
            return stored;

        // Whole numbers as whole numbers, so that a reader of integers takes all of them.
        if (held == std::floor (held) && std::abs (held) <= largestStoredSetting)
            return juce::String ((juce::int64) held);

        return juce::var (held).toString();
    }

    bool writePresetBlob (const juce::XmlElement& element, const juce::File& file)
    {
        return replaceFileSafely (file, StateWriter::blobOf (element));
    }

    bool replaceFileSafely (const juce::File& file, const juce::MemoryBlock& data)
    {
        // Bytes already identical on disk count as success with no write, so rewrites of unchanged
        // presets leave the file and its stamp alone.
        if (file.isDirectory())
            return false;

        {
            juce::MemoryBlock existing;

            if (readPresetData (file, existing) && existing == data)
                return true;
        }

        // Named apart from the file, so that it takes no more than any file
        // name does, however long the preset's name is.
        const auto temporary = file.getSiblingFile (".write-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                    + presetExtension);
        bool complete = false;

        {
            juce::FileOutputStream out (temporary);

            // Truncating clears anything in the stream beyond position zero, so a write that stops
            // early cannot leave older bytes behind.
            if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            {
                auto size = data.getSize();

                if (writesToFail.load() > 0)
                {
                    --writesToFail;
                    size /= 2;
                    out.write (data.getData(), size);
                    out.flush();
                }
                else
                {
                    complete = out.write (data.getData(), size);
                    out.flush();
                    // Success needs a good write, a good stream status and the position at exactly
                    // the data size.
                    complete = complete && out.getStatus().wasOk() && out.getPosition() == (juce::int64) size;
                }
            }
        }

        // The rename replaces the file in one step, so readers see the old or the new content.
        complete = complete && temporary.getSize() == (juce::int64) data.getSize()
                            && temporary.replaceFileIn (file);

        // A failed temporary file is deleted and the target keeps its old content; only a
        // completed "Default" write advances the count behind defaultPresetWrites.
        if (! complete)
            temporary.deleteFile();
        else if (isDefaultPresetFile (file.getFullPathName()))
            ++defaultWrites;

        return complete;
    }

    namespace Testing
    {
        void failNextWrites (int count)   { writesToFail.store (count); }
        juce::int64 bytesRead()           { return presetBytesRead.load(); }

        void beforeEachRead (std::function<void (const juce::File&)> function)
        {
            readHook = std::move (function);
        }
    }
}
