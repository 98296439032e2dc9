/*
 * Tests how a new plug-in instance and the PresetFiles functions treat the shared preset folder:
 * how files are listed, ordered and filtered, how the start-up upkeep renumbers index entries and
 * syncs name entries, how values are written into every preset and read back from the "Default"
 * preset, and how broken, oversized, oddly named or foreign files are left byte for byte as they
 * were. Each test points the documents-folder variable at a new folder, so building a
 * PluginProcessor is what creates the preset folder and "Default" and runs the upkeep. Files are
 * planted either through the plug-in's writer or as raw blobs from blobOfText, so a test can place
 * text the writer would never produce.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"
#include "ByteNames.h"
#include "PresetFileSupport.h"
#include "TestSupport.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>

namespace
{
    // Each test gets a documents folder of its own.
    class PresetFilesTest : public ::testing::Test
    {
    protected:
        // Runs before each test, so every PluginProcessor built afterwards resolves its preset
        // folder under a folder no other test uses.
        void SetUp() override
        {
            // Kept so that TearDown can put the variable back as it was.
            previous = std::getenv (Platform::documentsFolderVariable);
            // getNonexistentChildFile picks "presets" or a numbered variant that does not exist
            // yet, so folders left by earlier runs are never reused.
            documents = TestSupport::documentsFolder().getNonexistentChildFile ("presets", "", false);
            documents.createDirectory();
            // The final 1 makes setenv overwrite any value already set.
            setenv (Platform::documentsFolderVariable, documents.getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            // The variable is put back before the folder goes, and the removal takes every preset
            // the test made with it.
            setenv (Platform::documentsFolderVariable, previous.toRawUTF8(), 1);
            documents.deleteRecursively();
        }

        // The preset path is built here rather than taken from the processor, so the first test
        // can check that the processor arrives at the same place.
        juce::File folder() const   { return documents.getChildFile ("Korvane/Q735 Velmora/Presets"); }

        // Names are given without the extension, the same form namesOf returns, so lists and files
        // compare directly.
        juce::File presetFile (const juce::String& name) const   { return folder().getChildFile (name + ".Q735Preset"); }

        juce::File writePreset (const juce::String& name, const juce::String& xmlText)
        {
            // A fresh documents folder has no preset folder until an instance runs, so it is
            // created before the write.
            folder().createDirectory();
            const auto file = presetFile (name);
            // The text must parse, since the result is dereferenced; EXPECT_TRUE records a failed
            // write without ending the test.
            EXPECT_TRUE (PresetFiles::writePresetBlob (*juce::parseXML (xmlText), file));
            return file;
        }

        static std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            // The whole file goes through parseBinaryXml, the decoding used for state blobs; the
            // tests take a null result to mean the file did not read.
            return PresetFiles::parseBinaryXml (data.getData(), (int) data.getSize());
        }

        static juce::String entryValue (const juce::File& file, const juce::String& key)
        {
            // Only direct children are searched, under any tag, and the id must match exactly, so
            // "KV_Q735_PRESETINDEX" and "kv_q735_presetindex" count as different keys here; the
            // first match wins.
            if (auto xml = readPreset (file))
                for (auto* child : xml->getChildIterator())
                    if (child->getStringAttribute ("id") == key)
                        return child->getStringAttribute ("value", "<no value>");

            // "<missing>" covers both a file that does not read and one with no child of that id,
            // while "<no value>" marks an entry that has an id but no value attribute.
            return "<missing>";
        }

        static juce::StringArray namesOf (const juce::StringArray& list)
        {
            juce::StringArray names;

            // getFileNameWithoutExtension drops only the last extension, so "My.Preset.Q735Preset"
            // gives "My.Preset".
            for (auto& path : list)
                names.add (juce::File (path).getFileNameWithoutExtension());

            return names;
        }

        // A preset file holding any text.
        juce::File writeRawPreset (const juce::String& name, const std::string& text)
        {
            folder().createDirectory();
            const auto file = presetFile (name);
            // The text is wrapped as a state blob but never parsed, so malformed, oversized or
            // foreign XML reaches the folder exactly as given.
            const auto blob = TestSupport::blobOfText (text);
            EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
            return file;
        }

        static std::string allParametersAs (const std::string& tag, const std::string& value)
        {
            // Building this processor runs the upkeep as a side effect and creates "Default" if it
            // is not there yet.
            PluginProcessor processor;
            std::string text = "<Q735>";

            // One entry for each parameter id, all under the same tag and with the same value;
            // nothing is escaped, so callers pass plain words such as "NaN" or "inf".
            for (auto& id : processor.parameterIds)
                text += "<" + tag + " id=\"" + id.toStdString() + "\" value=\"" + value + "\"/>";

            return text + "</Q735>";
        }

        juce::StringArray upkeep()
        {
            // Construction alone runs the start-up pass over the folder; the instance is gone on
            // return, leaving only its effects on disk and the list it found.
            PluginProcessor processor;
            return processor.presetFiles;
        }

        // The documents-folder variable as it was before SetUp.
        juce::String previous;
        // The per-test documents folder that SetUp makes and TearDown deletes.
        juce::File documents;
    };

    // One mix entry and nothing else; a preset loaded from it reads the mix as 10.
    const juce::String plainPreset = "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"10\"/></Q735>";
}

TEST_F (PresetFilesTest, FirstConstructionCreatesTheDefaultPreset)
{
    // The folder is empty before the first instance, so the file checked below can only come from
    // the constructor.
    ASSERT_FALSE (documents.getChildFile ("Korvane").exists());

    PluginProcessor processor;
    const auto file = presetFile ("Default");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.presetFolder, folder().getFullPathName());
    EXPECT_EQ (processor.presetFiles, juce::StringArray (file.getFullPathName()));

    auto xml = readPreset (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Q735");
    EXPECT_EQ (xml->getNumChildElements(), 42);    // 41 parameters and the preset's name
    EXPECT_EQ (entryValue (file, "kv_q735_presetname"), "Default");
    // The new "Default" gets a name entry but no index entry, since renumbering only touches
    // presets that already hold one.
    EXPECT_EQ (entryValue (file, "kv_q735_presetindex"), "<missing>");
    EXPECT_EQ (entryValue (file, "kv_q735_hpfpos_btn"), "1.0");

    // Both comparison slots hold the loaded state.
    EXPECT_GT (processor.stateSlotA.getSize(), 9u);
    EXPECT_EQ (processor.stateSlotA, processor.stateSlotB);
}

TEST_F (PresetFilesTest, DefaultComesFirstAndTheRestBySortName)
{
    for (auto name : { "b", "A", "c", "My.Preset" })
        writePreset (name, plainPreset);

    // Ordering ignores case: byte order would put "My.Preset" ('M' is 77) before "c" (99), yet it
    // comes last, while "Default", made by the instance, comes first.
    EXPECT_EQ (namesOf (upkeep()), juce::StringArray ("Default", "A", "b", "c", "My.Preset"));
    // Name sync writes the file name without its extension, inner dots included.
    EXPECT_EQ (entryValue (presetFile ("My.Preset"), "kv_q735_presetname"), "My.Preset");
}

TEST_F (PresetFilesTest, SortingKeepsPositionZero)
{
    // "z" sorts last but stays at position zero; only the three names after it are sorted.
    const juce::StringArray list ("/p/z.Q735Preset", "/p/b.Q735Preset", "/p/B.Q735Preset", "/p/a.Q735Preset");
    // Equal sort names trade places on every pass.
    EXPECT_EQ (namesOf (PresetFiles::sortByName (list)), juce::StringArray ("z", "a", "b", "B"));
    // An empty list comes back empty, with no first element to keep.
    EXPECT_EQ (PresetFiles::sortByName ({}), juce::StringArray());
    // The default name is matched ignoring case, so "DEFAULT" is moved ahead of "x".
    EXPECT_EQ (namesOf (PresetFiles::moveDefaultFirst (juce::StringArray ("/p/x.Q735Preset", "/p/DEFAULT.Q735Preset"))),
               juce::StringArray ("DEFAULT", "x"));
}

TEST_F (PresetFilesTest, ALowerCaseDefaultCountsAsTheDefault)
{
    // With a lower-case "default" already present, the instance must not create "Default" beside
    // it, which a case-sensitive file system would allow.
    writePreset ("default", plainPreset);
    writePreset ("a", plainPreset);

    EXPECT_EQ (namesOf (upkeep()), juce::StringArray ("default", "a"));
    EXPECT_FALSE (folder().getChildFile ("Default.Q735Preset").existsAsFile());
}

TEST_F (PresetFilesTest, RenumberingAndNameSync)
{
    // A's index key is lower case with value 9, and B's is upper case with value 7 and a stale
    // name "Old", so both the key's case and the old values are put to the test.
    writePreset ("A", "<Q735><EXTRA id=\"kv_q735_presetindex\" value=\"9\"/></Q735>");
    writePreset ("B", "<Q735><EXTRA id=\"KV_Q735_PRESETINDEX\" value=\"7\"/><EXTRA id=\"kv_q735_presetname\" value=\"Old\"/>"
                      "<PARAM id=\"kv_q735_mix_sldr\" value=\"3\"/></Q735>");
    writePreset ("C", plainPreset);

    // After the upkeep the list is Default, A, B, C, at positions 0 to 3.
    upkeep();

    // A at position 1 reads "1.0" and B at 2 reads "2.0"; B's key keeps its upper case, so the
    // index key is found ignoring case and rewritten in place, while C had none and gets none.
    EXPECT_EQ (entryValue (presetFile ("A"), "kv_q735_presetindex"), "1.0");
    EXPECT_EQ (entryValue (presetFile ("B"), "KV_Q735_PRESETINDEX"), "2.0");
    EXPECT_EQ (entryValue (presetFile ("C"), "kv_q735_presetindex"), "<missing>");

    // The stale name is replaced with the file name.
    EXPECT_EQ (entryValue (presetFile ("B"), "kv_q735_presetname"), "B");
    auto c = readPreset (presetFile ("C"));
    // C had no name entry: one is appended as the last child, with "id" as its first attribute.
    EXPECT_EQ (c->getChildElement (c->getNumChildElements() - 1)->getStringAttribute ("value"), "C");
    EXPECT_EQ (c->getChildElement (c->getNumChildElements() - 1)->getAttributeName (0), "id");
}

TEST_F (PresetFilesTest, FilesThatDoNotParseStayByteForByte)
{
    folder().createDirectory();
    const auto broken = presetFile ("broken");
    // Plain text rather than a state blob, which the upkeep must neither parse nor rewrite.
    broken.replaceWithText ("not a preset");
    // This one parses, but its root is not Q735: name sync would otherwise have replaced "x" with
    // "other".
    const auto otherRoot = writePreset ("other", "<Other><EXTRA id=\"kv_q735_presetname\" value=\"x\"/></Other>");

    upkeep();

    EXPECT_EQ (broken.loadFileAsString(), "not a preset");
    EXPECT_EQ (entryValue (otherRoot, "kv_q735_presetname"), "x");
}

TEST_F (PresetFilesTest, OnlyStaleTemporaryFilesAreDeleted)
{
    writePreset ("keep", plainPreset);
    // Temporary files are hidden and named as the preset plus a dash and number; the hidden
    // ".notes.txt" does not fit that pattern.
    const auto stale = folder().getChildFile (".keep-1234.Q735Preset");
    const auto fresh = folder().getChildFile (".keep-5678.Q735Preset");
    const auto other = folder().getChildFile (".notes.txt");

    for (auto& f : { stale, fresh, other })
        f.replaceWithText ("partial");

    // The stale file is two minutes old, while the fresh one carries the current time and may
    // still be mid-write, so the age cut-off lies between the two.
    stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2));

    // A read-only listing deletes nothing and lists no temporary file.
    const auto readOnly = PresetFiles::findPresetFiles (folder().getFullPathName(), {}, false);
    EXPECT_EQ (namesOf (readOnly), juce::StringArray ("keep"));
    EXPECT_TRUE (stale.existsAsFile());

    // Without the third argument the listing also deletes stale temporaries, but still lists none
    // of them.
    const auto list = PresetFiles::findPresetFiles (folder().getFullPathName(), {});
    EXPECT_EQ (namesOf (list), juce::StringArray ("keep"));
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (fresh.existsAsFile());
    // Only the stale temporary goes; the fresh one and the unrelated hidden file stay.
    EXPECT_TRUE (other.existsAsFile());
}

TEST_F (PresetFilesTest, DefaultPresetValues)
{
    PluginProcessor processor;

    // The tag is matched ignoring case, the id exactly: the upper-case id finds nothing and gives
    // "InvalidTree", the value returned when no entry matches.
    EXPECT_EQ (processor.getDefaultPresetValue ("kv_q735_hpfpos_btn", "PARAM").toString(), "1.0");
    EXPECT_EQ (processor.getDefaultPresetValue ("kv_q735_hpfpos_btn", "param").toString(), "1.0");
    EXPECT_EQ (processor.getDefaultPresetValue ("KV_Q735_HPFPOS_BTN", "PARAM").toString(), "InvalidTree");

    // A new "Default" holds no label entry, so "InvalidTree" comes back, whose integer value 0
    // means labels off.
    const auto label = processor.getDefaultPresetValue (labelModeKey, extraTag);
    EXPECT_EQ (label.toString(), "InvalidTree");
    EXPECT_FALSE (label.toString().getIntValue() != 0);

    presetFile ("Default").deleteFile();
    // With the file deleted the same query fails, so the value comes from the file as it is now
    // and not from the earlier read.
    EXPECT_EQ (processor.getDefaultPresetValue ("kv_q735_hpfpos_btn", "PARAM").toString(), "InvalidTree");
}

TEST_F (PresetFilesTest, ValuesWrittenIntoEveryPreset)
{
    writePreset ("withExtras", "<Q735><EXTRA id=\"kv_q735_presetname\" value=\"withExtras\"/></Q735>");
    writePreset ("withoutExtras", plainPreset);
    PluginProcessor processor;

    // Name sync has given every preset an entry by now; a preset without one gets none.
    presetFile ("withoutExtras").deleteFile();
    // Rewritten from plainPreset, so this preset holds the mix PARAM entry and no EXTRA entry at
    // all.
    writePreset ("withoutExtras", plainPreset);

    // True is written as "1".
    processor.setValueInAllPresets (true, labelModeKey, extraTag);
    EXPECT_EQ (entryValue (presetFile ("withExtras"), labelModeKey), "1");
    EXPECT_EQ (entryValue (presetFile ("Default"), labelModeKey), "1");
    EXPECT_EQ (entryValue (presetFile ("withoutExtras"), labelModeKey), "<missing>");
    EXPECT_EQ ((bool) processor.getDefaultPresetValue (labelModeKey, extraTag).toString().getIntValue(), true);

    // withoutExtras holds no hpfpos entry, only the mix, yet receives one below, just as the EXTRA
    // value went only where EXTRA entries already were.
    processor.setValueInAllPresets (0, "kv_q735_hpfpos_btn", paramTag);
    EXPECT_EQ (entryValue (presetFile ("Default"), "kv_q735_hpfpos_btn"), "0");
    EXPECT_EQ (entryValue (presetFile ("withoutExtras"), "kv_q735_hpfpos_btn"), "0");
    EXPECT_EQ (processor.getDefaultPresetValue ("kv_q735_hpfpos_btn", paramTag).toString(), "0");
}

TEST_F (PresetFilesTest, AnEditedDefaultIsWhereNewInstancesStart)
{
    {
        // The first instance creates "Default" with every parameter at its default.
        PluginProcessor first;
    }

    auto xml = readPreset (presetFile ("Default"));

    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "kv_q735_eq1gain_sldr")
            child->setAttribute ("value", 5.0);

    // A width entry the new "Default" did not hold before, set to 600.
    xml->createNewChildElement ("EXTRA")->setAttribute ("id", widthKey);
    xml->getChildElement (xml->getNumChildElements() - 1)->setAttribute ("value", 600);
    ASSERT_TRUE (PresetFiles::writePresetBlob (*xml, presetFile ("Default")));

    // The second instance starts from the edited file: both the parameter and the extra value come
    // from it.
    PluginProcessor second;
    auto* gain = second.parameterTree.getParameter ("kv_q735_eq1gain_sldr");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 5.0f);
    EXPECT_EQ ((int) second.getTreeValue (widthKey, extraTag), 600);
}

TEST_F (PresetFilesTest, ABlockedFolderLeavesTheDefaults)
{
    // A plain file where the top folder should be stops the preset folder from being made.
    documents.getChildFile ("Korvane").replaceWithText ("a file where the folder should be");

    PluginProcessor processor;
    auto* mix = processor.parameterTree.getParameter ("kv_q735_mix_sldr");
    // No preset was loaded, so the mix keeps its default of 0, slot A stays empty and every
    // default-preset query finds nothing.
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValue()), 0.0f);
    EXPECT_EQ (processor.stateSlotA.getSize(), 0u);
    EXPECT_EQ (processor.getDefaultPresetValue ("kv_q735_hpfpos_btn", paramTag).toString(), "InvalidTree");
}

TEST_F (PresetFilesTest, NoDocumentsFolderMeansNoStorage)
{
    // A relative path is not accepted as a documents folder.
    setenv (Platform::documentsFolderVariable, "not/absolute", 1);

    PluginProcessor processor;
    EXPECT_EQ (processor.presetFolder, "");
    EXPECT_TRUE (processor.presetFiles.isEmpty());
    EXPECT_EQ (PresetFiles::findPresetFiles ("", {}).size(), 0);
    // Nothing may appear relative to the working directory or at the root in place of the rejected
    // folder.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Korvane").exists());
    EXPECT_FALSE (juce::File ("/Korvane").exists());
}

TEST_F (PresetFilesTest, AFailedWriteLeavesTheOldFile)
{
    const auto file = writePreset ("keep", plainPreset);
    const auto before = file.loadFileAsString();

    // Only the next write is made to fail.
    PresetFiles::Testing::failNextWrites (1);
    EXPECT_FALSE (PresetFiles::writePresetBlob (*juce::parseXML ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"99\"/></Q735>"), file));

    EXPECT_EQ (file.loadFileAsString(), before);
    // One file only: the failed write left no temporary file behind.
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // The failure is used up, so the same write now succeeds.
    EXPECT_TRUE (PresetFiles::writePresetBlob (*juce::parseXML ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"99\"/></Q735>"), file));
    EXPECT_EQ (entryValue (file, "kv_q735_mix_sldr"), "99");
}

TEST_F (PresetFilesTest, ARewrittenPresetHasTheBytesOfTheState)
{
    PluginProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::MemoryBlock file;
    presetFile ("Default").loadFileAsData (file);
    // The "Default" written at start-up holds exactly the bytes of the instance's state.
    EXPECT_EQ (file, state);
    // The length field after the four-byte magic counts the text alone: the size minus 4 magic
    // bytes, 4 length bytes and 1 trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + 4), file.getSize() - 9);
}

TEST_F (PresetFilesTest, FilesNotInOurOwnFormatAreLeftUntouched)
{
    std::string deep = "<Q735>";

    for (int i = 0; i < 10000; ++i)
        deep += "<a>";

    // Each text holds something beyond plain entries, such as text between elements, CDATA, an
    // element inside an entry, deep nesting or a foreign root.
    const std::pair<juce::String, std::string> odd[] = {
        { "mixed",  "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735>x<a><b/></a></Q735>" },
        { "text",   "<Q735><EXTRA id=\"kv_q735_presetindex\" value=\"4\"/>text</Q735>" },
        { "cdata",  "<Q735><![CDATA[x]]><EXTRA id=\"kv_q735_presetindex\" value=\"4\"/></Q735>" },
        { "nested", "<Q735><EXTRA id=\"kv_q735_presetindex\" value=\"4\"><a/></EXTRA></Q735>" },
        { "deep",   deep },
        { "other",  "<Other><EXTRA id=\"kv_q735_presetindex\" value=\"4\"/></Other>" },
    };

    for (auto& [name, text] : odd)
        writeRawPreset (name, text);

    // Start-up renumbering and name sync, then a setting written into every preset.
    PluginProcessor processor;
    processor.setValueInAllPresets (1, labelModeKey, extraTag);

    // Neither the upkeep nor the write into every preset changed any of these files by a single
    // byte.
    for (auto& [name, text] : odd)
        EXPECT_EQ (TestSupport::contentOf (presetFile (name)), TestSupport::blobOfText (text)) << name;

    // They are still listed, in sort order after "Default", and "Default" itself still received
    // the setting.
    EXPECT_EQ (namesOf (processor.presetFiles), juce::StringArray ("Default", "cdata", "deep", "mixed", "nested", "other", "text"));
    EXPECT_EQ (entryValue (presetFile ("Default"), labelModeKey), "1");
}

TEST_F (PresetFilesTest, NewInstancesStartFromTheirDefaultsOverADefaultThatIsNotOurs)
{
    // One "Default" with mixed content, one giving every parameter as an EXTRA entry of "NaN", and
    // one giving every parameter as a PARAM of "inf".
    const std::string defaults[] = {
        "<Q735>x<a><b/></a></Q735>",
        allParametersAs ("EXTRA", "NaN"),
        allParametersAs ("PARAM", "inf"),
    };

    for (auto& text : defaults)
    {
        writeRawPreset ("Default", text);
        PluginProcessor processor;

        // Every parameter at its default: none of these values was taken up.
        for (auto* parameter : processor.getParameters())
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100) << " from " << text;
    }

}

TEST_F (PresetFilesTest, FilesFarLargerThanOursAreRefusedAndLeftAsTheyAre)
{
    writePreset ("Default", plainPreset);

    std::string attributes = "<Q735><EXTRA";
    std::string entries = "<Q735>";

    // 8000 attributes on one element, and 300000 entries below, each far beyond what the writer
    // produces.
    for (int i = 0; i < 8000; ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";

    for (int i = 0; i < 300000; ++i)
        entries += "<EXTRA id=\"e\" value=\"1\"/>";

    const auto large = writePreset ("large", plainPreset);
    // A valid preset stretched to 50 MiB by a hole of zeros, so its start still parses.
    ASSERT_TRUE (TestSupport::extendTo (large, 50 * 1024 * 1024));

    const juce::File files[] = { writeRawPreset ("attributes", attributes + "/></Q735>"),
                                 writeRawPreset ("entries", entries + "</Q735>"),
                                 large };
    // Stamps are taken before the instance runs, to show afterwards that nothing was rewritten.
    std::vector<std::optional<Platform::FileStamp>> stamps;

    for (auto& file : files)
        stamps.push_back (Platform::stampOf (file));

    PluginProcessor processor;

    EXPECT_EQ (namesOf (processor.presetFiles), juce::StringArray ("Default", "attributes", "entries", "large"));
    auto* mix = processor.parameterTree.getParameter ("kv_q735_mix_sldr");
    // A mix of 10 shows "Default" was still loaded normally beside the refused files.
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValue()), 10.0f);

    for (size_t i = 0; i < std::size (files); ++i)
    {
        EXPECT_EQ (Platform::stampOf (files[i]), stamps[i]) << files[i].getFileName();
        // Each refused file is still listed, but never read.
        EXPECT_EQ (PresetFiles::readPreset (files[i]), nullptr) << files[i].getFileName();
    }
}

TEST_F (PresetFilesTest, NumbersReadFromTheDefaultPresetCannotOverflow)
{
    // A huge exponent, the lowest 32-bit integer, a number padded with spaces and a word.
    writeRawPreset ("Default", "<Q735><PARAM id=\"kv_q735_hpfpos_btn\" value=\"1e9999999999\"/>"
                               "<EXTRA id=\"kv_q735_glabel_btn\" value=\"-2147483648\"/>"
                               "<EXTRA id=\"kv_q735_width\" value=\" 1e2 \"/>"
                               "<EXTRA id=\"kv_q735_height\" value=\"on\"/></Q735>");
    PluginProcessor processor;

    // A number out of range counts as no entry at all.
    EXPECT_EQ (processor.getDefaultPresetValue (kv_q735_hpfpos_btn, paramTag).toString(), "InvalidTree");
    // -2147483648 comes back as -1000000000, so a value at the integer limit is bounded rather
    // than kept.
    EXPECT_EQ (processor.getDefaultPresetValue (labelModeKey, extraTag).toString(), "-1000000000");
    // Spaces are trimmed and the exponent applied: " 1e2 " reads as 100.
    EXPECT_EQ (processor.getDefaultPresetValue (widthKey, extraTag).toString(), "100");
    EXPECT_EQ (processor.getDefaultPresetValue (heightKey, extraTag).toString(), "on");

    // The high-pass position follows the "Default" preset; one that is not a number reads as 0.
    processor.parameterChanged (kv_q735_hpfpos_btn, 1.0f);
    EXPECT_EQ (processor.parameterMirror.hpfpos.load(), 0.0f);
}

namespace
{
    float mixOf (PluginProcessor& processor)
    {
        auto* mix = processor.parameterTree.getParameter ("kv_q735_mix_sldr");
        // The mix in its own units rather than the 0 to 1 range.
        return mix->convertFrom0to1 (mix->getValue());
    }

    // The names of a folder's entries, as the bytes the file system holds.
    std::vector<std::string> entriesOf (const juce::File& folder)
    {
        std::vector<std::string> names;

        // opendir and readdir give the names as raw bytes, which a listing through juce::File
        // would decode; a folder that cannot be opened gives an empty list.
        if (auto* directory = opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (auto* entry = readdir (directory))
                if (std::string (entry->d_name) != "." && std::string (entry->d_name) != "..")
                    names.push_back (entry->d_name);

            closedir (directory);
        }

        // Sorted so that two listings compare regardless of the order readdir returns entries in.
        std::sort (names.begin(), names.end());
        return names;
    }
}

TEST_F (PresetFilesTest, ADefaultAtTheBoundsIsStillLoadedAfterTheUpkeep)
{
    // A "Default" preset without a name entry, which the upkeep then adds.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>";

    const auto entries = [&] (int count)
    {
        std::string text = head;

        // Starting at 2 counts the root and the mix: entries (10000) holds 9998 EXTRA entries,
        // 10000 elements in all.
        for (int i = 2; i < count; ++i)
            text += "<EXTRA id=\"e\" value=\"1\"/>";

        return text + "</Q735>";
    };

    const auto ofSize = [&] (size_t size, const std::string& unit)
    {
        // The document with an empty value is measured first, so the value grows only by whole
        // units while the total stays within size.
        const auto empty = head + "<EXTRA id=\"e\" value=\"\"/></Q735>";
        std::string value;

        // With a three-byte unit the loop may stop up to two bytes short of size, never over it.
        while (empty.size() + value.size() + unit.size() <= size)
            value += unit;

        return head + "<EXTRA id=\"e\" value=\"" + value + "\"/></Q735>";
    };

    // A setting of ours whose value alone is written six times as long as it is read.
    const auto quotes = [&]
    {
        const std::string start = head + "<EXTRA id=\"kv_q735_version\" value='", end = "'/></Q735>";
        // The quotes fill the document to exactly maximumTextBytes.
        return start + std::string (XmlReader::maximumTextBytes - start.size() - end.size(), '"') + end;
    };

    // Each with an entry of ours, besides the mix, that is kept.
    struct Case { const char* what; std::string text; const juce::String& kept; };
    const Case cases[] = {
        { "10,000 elements", entries (XmlReader::maximumElements), presetNameKey },
        { "a text of 1 MiB", ofSize (XmlReader::maximumTextBytes, "x"), presetNameKey },
        { "a text of 1 MiB of three-byte characters", ofSize (XmlReader::maximumTextBytes, "\xe4\xb8\xad"), presetNameKey },
        { "a setting of ours holding 1 MiB of quotes", quotes(), versionKey },
    };

    for (const auto& c : cases)
    {
        // Each text must lie within the reader's limit before the test can ask that it keeps
        // reading.
        ASSERT_LE (c.text.size(), XmlReader::maximumTextBytes) << c.what;
        // The reader accepts each text before any upkeep has touched it.
        ASSERT_NE (PresetFiles::parseBinaryXml (TestSupport::blobOfText (c.text).getData(), (int) TestSupport::blobOfText (c.text).getSize()), nullptr) << c.what;
        writeRawPreset ("Default", c.text);

        {
            PluginProcessor first;
            // The first instance loads the mix of 40 whatever the upkeep then writes.
            EXPECT_FLOAT_EQ (mixOf (first), 40.0f) << c.what;
        }

        // What the upkeep wrote is read: by a new instance, and by the next upkeep, which leaves it as it is.
        const auto written = TestSupport::contentOf (presetFile ("Default"));
        EXPECT_NE (PresetFiles::readPreset (presetFile ("Default")), nullptr) << c.what;
        EXPECT_EQ (entryValue (presetFile ("Default"), presetNameKey), "Default") << c.what;
        EXPECT_NE (entryValue (presetFile ("Default"), c.kept), "<missing>") << c.what;

        PluginProcessor second;
        EXPECT_FLOAT_EQ (mixOf (second), 40.0f) << c.what;
        // The second upkeep found nothing to change and left the bytes alone.
        EXPECT_EQ (TestSupport::contentOf (presetFile ("Default")), written) << c.what;
    }
}

TEST_F (PresetFilesTest, PresetFilesNamedWithAnyCharactersAreKeptReadable)
{
    // Each name as the bytes of a file name, and the preset name read from it.
    const auto replacement = juce::String::charToString (0xfffd);

    struct Case { const char* what; std::string fileName; juce::String name; };
    // Control characters other than tab, U+FFFE and U+FFFF become U+FFFD in the preset name, as
    // XML refuses them; a tab is kept, as XML allows it.
    const Case cases[] = {
        { "plain",            "Warm Mix",                              "Warm Mix" },
        { "Japanese",         "\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84",  juce::CharPointer_UTF8 ("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84") },
        { "a tab",            "Warm\tMix",                             "Warm\tMix" },
        { "U+0001",           "a\x01" "b",                             "a" + replacement + "b" },
        { "U+001F",           "\x1f",                                  replacement },
        { "U+FFFE",           "x\xef\xbf\xbe",                         "x" + replacement },
        { "U+FFFF",           "\xef\xbf\xbfx",                         replacement + "x" },
        { "long",             std::string (240, 'L'),                   juce::String::repeatedString ("L", 240) },
    };

    folder().createDirectory();

    for (const auto& c : cases)
    {
        const auto blob = TestSupport::blobOfText (plainPreset.toStdString());
        // std::ofstream writes the name bytes straight to the file system, without going through
        // juce::File's conversions.
        std::ofstream out (folder().getFullPathName().toStdString() + "/" + c.fileName + ".Q735Preset", std::ios::binary);
        out.write (static_cast<const char*> (blob.getData()), (std::streamsize) blob.getSize());
    }

    const auto before = entriesOf (folder());
    // Every case made its own file, none falling onto another's name.
    ASSERT_EQ (before.size(), std::size (cases));

    PluginProcessor processor;

    // The upkeep wrote into the files themselves, and made no new ones.
    EXPECT_EQ (entriesOf (folder()).size(), std::size (cases) + 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String path;

        // Paths are matched by their bytes, so each file is found under exactly the name it was
        // written with.
        for (auto& listed : processor.presetFiles)
            if (listed.toStdString() == folder().getFullPathName().toStdString() + "/" + c.fileName + ".Q735Preset")
                path = listed;

        ASSERT_TRUE (path.isNotEmpty());
        EXPECT_EQ (PresetFiles::presetNameOf (path), c.name);
        EXPECT_FALSE (TestSupport::holdsCharacterXmlRefuses (PresetFiles::presetNameOf (path)));

        const juce::File file (path);
        const auto xml = PresetFiles::readPreset (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (entryValue (file, presetNameKey), c.name);

        // Loaded as a preset, then saved by the host and restored.
        juce::MemoryBlock data, state;
        ASSERT_TRUE (PresetFiles::readPresetData (file, data));
        // Loading the file as state, then saving and restoring it through a new instance, must
        // keep the name and the mix.
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (processor.readPresetNameEntry(), c.name);
        processor.getStateInformation (state);

        PluginProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.readPresetNameEntry(), c.name);
        EXPECT_FLOAT_EQ (mixOf (restored), 10.0f);
    }

    // The next upkeep finds every file as the last one left it.
    std::vector<juce::MemoryBlock> contents;

    // Contents after this instance's upkeep, in list order, to compare after the next one.
    for (auto& path : processor.presetFiles)
        contents.push_back (TestSupport::contentOf (juce::File (path)));

    PluginProcessor next;

    for (size_t i = 0; i < contents.size(); ++i)
        EXPECT_EQ (TestSupport::contentOf (juce::File (processor.presetFiles[(int) i])), contents[i]) << processor.presetFiles[(int) i];
}

TEST_F (PresetFilesTest, PresetFilesWhoseNamesAreNotUtf8AreLeftOutAndLeftAlone)
{
    // Listed, such a file would be named with U+FFFD in it: another path,
    // which the upkeep would write a new file to. It is left out instead, and
    // neither deleted, rewritten nor shadowed, also when it looks like one of
    // our temporary files gone stale.
    writePreset ("Zebra", plainPreset);
    const auto path = folder().getFullPathName().toStdString();
    TestSupport::ByteNamedEntries entries (path);
    const auto blob = TestSupport::blobOfText ("<Q735><EXTRA id=\"kv_q735_presetindex\" value=\"7.0\"/></Q735>");
    const std::string content (static_cast<const char*> (blob.getData()), blob.getSize());

    // Each file holds an index entry of 7.0, which renumbering would rewrite if the file were
    // listed.
    for (const auto& name : TestSupport::namesNotUtf8)
        ASSERT_TRUE (entries.addFile (name + ".Q735Preset", content)) << name;

    ASSERT_TRUE (entries.addFile ("ends\xf0\x9f", content));
    ASSERT_TRUE (entries.addFile (".write-\xe0.Q735Preset", content));
    // Aged to 600 seconds, well past the two minutes after which a temporary file counts as stale.
    ASSERT_TRUE (TestSupport::ageAt (path + "/.write-\xe0.Q735Preset", 600));
    // A folder with the preset extension, which must not be listed as a preset.
    ASSERT_TRUE (entries.addFolder ("Dossier \xe0.Q735Preset"));

    // A snapshot of the whole folder before the instance runs, to compare after it.
    const auto before = TestSupport::treeAt (path);
    PluginProcessor processor;

    // Neither the upkeep nor a plain listing shows any of the planted entries.
    EXPECT_EQ (namesOf (processor.presetFiles), juce::StringArray ("Default", "Zebra"));
    EXPECT_EQ (namesOf (PresetFiles::moveDefaultFirst (PresetFiles::findPresetFiles (folder().getFullPathName(), {}))),
               juce::StringArray ("Default", "Zebra"));

    // Everything else as it was, and the Default beside it.
    auto after = TestSupport::treeAt (path);
    EXPECT_EQ (after.erase ("Default.Q735Preset"), 1u);
    EXPECT_EQ (after.erase ("Zebra.Q735Preset"), 1u);
    // Zebra was rewritten by name sync, so it is left out of both sides of the comparison.
    auto expected = before;
    expected.erase ("Zebra.Q735Preset");
    EXPECT_EQ (after, expected);
}

TEST_F (PresetFilesTest, AnOldPresetHoldingAReferenceToACharacterXmlRefusesIsRepaired)
{
    const auto old = writeRawPreset ("Old", "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"30\"/>"
                                            "<EXTRA id=\"kv_q735_presetname\" value=\"Gr&#4;n\"/></Q735>");
    // The reference reads, but as U+FFFD, which the next line checks.
    ASSERT_NE (PresetFiles::readPreset (old), nullptr);
    EXPECT_EQ (entryValue (old, presetNameKey), "Gr" + juce::String::charToString (0xfffd) + "n");

    PluginProcessor processor;
    // The upkeep replaces the unreadable name with the file name and keeps the mix.
    EXPECT_EQ (entryValue (old, presetNameKey), "Old");
    EXPECT_EQ (entryValue (old, "kv_q735_mix_sldr"), "30");
}

TEST_F (PresetFilesTest, WhatIsWrittenIsKeptOnlyWhereItsReaderReadsItBack)
{
    // Trees the framework writes as text that our reader refuses: a tab in
    // a text (written as a reference), and names that are ASCII but not XML
    // names, or not ASCII. Each is written so that the entries of ours read.
    const auto withEntriesOfOurs = [] (const std::function<void (juce::XmlElement&)>& add)
    {
        // The mix and width entries are what must still read back whatever else the tree holds.
        auto root = std::make_unique<juce::XmlElement> ("Q735");
        auto* mix = root->createNewChildElement (paramTag);
        mix->setAttribute ("id", kv_q735_mix_sldr);
        mix->setAttribute ("value", 40);
        add (*root);
        auto* width = root->createNewChildElement (extraTag);
        width->setAttribute ("id", widthKey);
        width->setAttribute ("value", 500);
        return root;
    };

    const auto unknownEntryWith = [] (const juce::String& tag, const juce::String& attribute)
    {
        // Adds an entry with the given tag and one attribute, so a case can test a name that is no
        // XML name.
        return [tag, attribute] (juce::XmlElement& root)
        {
            auto* entry = root.createNewChildElement (tag);
            entry->setAttribute ("id", "e");
            entry->setAttribute (attribute, "1");
        };
    };

    struct Case { const char* what; std::function<void (juce::XmlElement&)> add; };
    const Case cases[] = {
        { "a tab between entries",       [] (juce::XmlElement& root) { root.addTextElement ("\t"); } },
        { "an attribute named \"a b\"",  unknownEntryWith (extraTag, "a b") },
        { "an attribute named \"1a\"",   unknownEntryWith (extraTag, "1a") },
        { "an entry tagged \"a b\"",     unknownEntryWith ("a b", "a") },
        { "an attribute not in ASCII",   unknownEntryWith (extraTag, juce::CharPointer_UTF8 ("n\xc3\xa4me")) },
    };

    folder().createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = presetFile ("Written");
        ASSERT_TRUE (PresetFiles::writePresetBlob (*withEntriesOfOurs (c.add), file));
        // Whatever the writer does with the odd content, the file reads and both entries of ours
        // survive.
        EXPECT_NE (PresetFiles::readPreset (file), nullptr);
        EXPECT_EQ (entryValue (file, kv_q735_mix_sldr), "40");
        EXPECT_EQ (entryValue (file, widthKey), "500");
    }

    // A tree that reads back is written as the framework writes it.
    const auto plain = withEntriesOfOurs ([] (juce::XmlElement&) {});
    juce::MemoryBlock framework;
    // The framework's own blob for the same tree, to compare with what the plug-in writes.
    juce::AudioProcessor::copyXmlToBinary (*plain, framework);
    ASSERT_TRUE (PresetFiles::writePresetBlob (*plain, presetFile ("Plain")));
    // When the tree reads back as it is, the plug-in's file matches the framework's bytes exactly.
    EXPECT_EQ (TestSupport::contentOf (presetFile ("Plain")), framework);
}
