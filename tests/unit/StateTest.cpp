/*
 * Tests the processor's saved-state blob: the magic "VC2!", a little-endian length word at offset
 * 4, the UTF-8 XML text from offset 8 and a final zero byte. The helpers build blobs through the
 * framework's writer or from raw text, patch the length word and nest elements. Some read a
 * processor back as a list of settings or run work on a small stack. The StateTest fixture adds
 * reading parameters in their own units, loading a blob, and a round trip that restores the
 * written state into a new instance and writes it again. The tests cover layout, refusal of
 * damaged or oversized text, and number parsing. They also cover settings entries, cleaning of
 * names, and a reduced state being read the same by every reader.
 */
#include "ProcessorFixture.h"
#include "PresetFileSupport.h"
#include "core/PresetFiles.h"
#include "core/SharedSettings.h"
#include "core/XmlReader.h"

#include <clocale>

using TestSupport::blobOfText;
using TestSupport::holdsCharacterXmlRefuses;

namespace
{
    // Captures the bytes getStateInformation writes, so tests can compare whole states byte for
    // byte or damage them.
    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Reads the four bytes after the magic as a little-endian count: the length of the text the
    // header states, excluding the 8-byte header and the final zero. The blob must hold at least 8
    // bytes.
    juce::uint32 lengthWord (const juce::MemoryBlock& blob)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4);
    }

    // Takes the blob by value and overwrites only its length word, low byte first: 0x80000000
    // becomes the bytes 00 00 00 80 at offsets 4 to 7. This lets a test state a length that
    // disagrees with the text.
    juce::MemoryBlock blobWithLength (juce::MemoryBlock blob, juce::uint32 length)
    {
        auto* bytes = static_cast<juce::uint8*> (blob.getData());

        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (length >> (8 * i));

        return blob;
    }

    // Writes the text through the framework's own copyXmlToBinary, giving a blob in the same
    // header layout. The text must be XML that parseXML accepts, since its result is dereferenced.
    juce::MemoryBlock blobOf (const juce::String& xmlText)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
        return blob;
    }

    // A root holding one chain of elements: `depth` levels counting the root.
    std::string nestedText (int depth)
    {
        // Both loops run depth - 2 times. Depth 4 gives <Q735><a><a><b/></a></a></Q735>: the root,
        // two a levels and b. Depth 2 gives the root and b alone.
        std::string text = "<Q735>";

        for (int i = 2; i < depth; ++i)
            text += "<a>";

        text += "<b/>";

        for (int i = 2; i < depth; ++i)
            text += "</a>";

        return text + "</Q735>";
    }

    // Asks the binary reader directly whether the blob yields an element, without touching any
    // processor.
    bool parses (const juce::MemoryBlock& blob)
    {
        return PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize()) != nullptr;
    }

    // Runs the work on a thread with a small stack, as a host's worker thread may have.
    void runOnSmallStack (std::function<void()> work)
    {
        // The worker holds the work and runs it once on a thread whose stack is 512 KiB.
        struct Worker : juce::Thread
        {
            explicit Worker (std::function<void()> w) : juce::Thread ("small stack", 512 * 1024), work (std::move (w)) {}
            void run() override { work(); }
            std::function<void()> work;
        } worker (std::move (work));

        // ASSERT_TRUE returns from this helper if the thread cannot start. Waiting with -1 has no
        // time limit, so the work and everything it captures by reference finish before the worker
        // leaves scope.
        ASSERT_TRUE (worker.startThread());
        worker.waitForThreadToExit (-1);
    }

    // What a processor holds that a state carries: every parameter's value and
    // every settings entry, as the processor's own readers read them.
    std::vector<juce::String> settingsOf (PluginProcessor& processor)
    {
        std::vector<juce::String> settings;

        // Parameters come first, as normalised values in the processor's order, then each key as
        // "key=value", then the preset name. The fixed order lets differences point at the changed
        // entry by index.
        for (auto* parameter : processor.getParameters())
            settings.push_back (juce::String (parameter->getValue()));

        // A missing entry reads the sentinel text, so a setting absent on one side and present on
        // the other still shows as a difference.
        for (auto* key : { &versionKey, &presetIndexKey, &redDotStateKey, &heightKey, &widthKey, &presetNameKey,
                           &ioMeterModeKey, &labelModeKey })
            settings.push_back (*key + "=" + processor.getTreeValue (*key, extraTag).toString());

        settings.push_back (processor.readPresetNameEntry());
        return settings;
    }

    // The settings that differ, each cut short so that a long one stays readable.
    std::string differences (const std::vector<juce::String>& a, const std::vector<juce::String>& b)
    {
        std::string text;

        // Walks up to the longer list and prints "-" for a side that has no entry there. With a of
        // three and b of two, index 2 prints "a[2] <> -". Each side keeps at most 60 characters.
        for (size_t i = 0; i < juce::jmax (a.size(), b.size()); ++i)
            if (i >= a.size() || i >= b.size() || a[i] != b[i])
                text += "\n  " + (i < a.size() ? a[i].substring (0, 60) : "-").toStdString() + " <> "
                        + (i < b.size() ? b[i].substring (0, 60) : "-").toStdString();

        return text;
    }

    // The text of one character.
    juce::String character (juce::juce_wchar c)
    {
        return juce::String::charToString (c);
    }

    // A text held exactly as its bytes stand, as a file name made on another system is.
    juce::String rawBytes (const char* bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes));
    }

    // The character that each character XML refuses reads back as, in the name tests below.
    const juce::String replacement = juce::String::charToString (0xfffd);

    class StateTest : public ProcessorFixture
    {
    protected:
        // Converts the normalised value back through the parameter's range; the id must name a
        // parameter of the tree.
        float parameterValue (const juce::String& id)
        {
            auto* p = processor->parameterTree.getParameter (id);
            return p->convertFrom0to1 (p->getValue());
        }

        // Hands the whole blob with its exact size to setStateInformation, as a host would.
        void load (const juce::MemoryBlock& blob)
        {
            processor->setStateInformation (blob.getData(), (int) blob.getSize());
        }

        // What the processor writes is read back by a new instance with the same
        // settings, and that instance writes the very same text again.
        void expectReadBack (const std::string& what)
        {
            // ASSERT_NE returns from this helper only, so callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop their own loops.
            const auto written = stateOf (*processor);
            ASSERT_NE (PresetFiles::parseBinaryXml (written.getData(), (int) written.getSize()), nullptr)
                << what << ": " << written.getSize() << " bytes";

            PluginProcessor other;
            other.setStateInformation (written.getData(), (int) written.getSize());
            // Equal settings show every reader agrees. The second write must then match the first
            // byte for byte, so the written form is stable over another round.
            const auto expected = settingsOf (*processor), read = settingsOf (other);
            EXPECT_TRUE (read == expected) << what << differences (expected, read);
            EXPECT_EQ (stateOf (other), written) << what;
        }
    };
}

TEST_F (StateTest, BlobLayout)
{
    set ("kv_q735_eq2gain_sldr", -4.5f);
    processor->setTreeValue (1, redDotStateKey, extraTag);
    const auto blob = stateOf (*processor);
    const auto* bytes = static_cast<const char*> (blob.getData());

    // Eight header bytes plus the final zero make 9, so any state is longer. The length word
    // counts only the text: a 120-byte blob states 111.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (lengthWord (blob), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), (size_t) lengthWord (blob));
    // strlen stopping exactly at the stated length shows the text holds no zero byte and the zero
    // follows it directly.
    EXPECT_EQ ((int) strlen (bytes + 8), (int) lengthWord (blob));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735>")) << text;
    // The whole text is written on one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"kv_q735_eq2gain_sldr\" value=\"-4.5\"/>")) << text;
    // The settings entry written above comes last, directly before the root closes.
    EXPECT_TRUE (text.endsWith ("<EXTRA id=\"kv_q735_reddotstate\" value=\"1\"/></Q735>")) << text;
}

TEST_F (StateTest, SaveLoadSaveGivesTheSameBytes)
{
    set ("kv_q735_voicing_sldr", 42.5f);
    set ("kv_q735_hpf_sldr", 9.0f);
    // An ampersand and angle brackets must be escaped on writing and restored on reading.
    processor->setTreeValue (juce::var ("text & <more>"), presetNameKey, extraTag);

    const auto first = stateOf (*processor);
    PluginProcessor other;
    other.setStateInformation (first.getData(), (int) first.getSize());
    // A second write from the restored instance matches the first byte for byte.
    EXPECT_EQ (stateOf (other), first);

    EXPECT_FLOAT_EQ (other.parameterTree.getParameter ("kv_q735_voicing_sldr")->convertFrom0to1 (
                         other.parameterTree.getParameter ("kv_q735_voicing_sldr")->getValue()), 42.5f);
    EXPECT_EQ (other.getTreeValue (presetNameKey, extraTag).toString(), "text & <more>");
}

TEST_F (StateTest, RejectedBlobsChangeNothing)
{
    set ("kv_q735_eq1gain_sldr", 3.0f);
    processor->setTreeValue (5, widthKey, extraTag);
    // The edits above leave undo history. Each rejected blob below must keep it, while the
    // accepted load at the end clears it.
    ASSERT_TRUE (processor->undoManager.canUndo());

    const auto valid = stateOf (*processor);
    // A well-formed state that sets eq1 gain to -7; it is damaged in different ways below.
    const auto otherState = blobOf ("<Q735><PARAM id=\"kv_q735_eq1gain_sldr\" value=\"-7\"/></Q735>");

    auto wrongMagic = otherState;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // The header, the text and its terminating zero.
    static const char notXml[] = "VC2!\0\0\0\0not xml at all";

    struct Rejected { const char* what; juce::MemoryBlock blob; };
    // sizeof counts the literal's own terminator, so the not-xml blob is 23 bytes and its length
    // word 23 - 9 = 14, exactly the text; only the content is wrong. The top-bit and all-ones
    // lengths are negative as signed 32-bit values.
    const Rejected cases[] = {
        { "empty", juce::MemoryBlock() },
        { "shorter than a header", juce::MemoryBlock (otherState.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", blobWithLength (otherState, 0) },
        { "length with its top bit set", blobWithLength (otherState, 0x80000000u) },
        { "length of all ones", blobWithLength (otherState, 0xffffffffu) },
        { "not xml", blobWithLength (juce::MemoryBlock (notXml, sizeof (notXml)), (juce::uint32) sizeof (notXml) - 9) },
        { "another root", blobOf ("<Other><PARAM id=\"kv_q735_eq1gain_sldr\" value=\"-7\"/></Other>") },
    };

    for (auto& c : cases)
    {
        // The check compares all written bytes, not only the parameter, so any partial change
        // would show.
        load (c.blob);
        EXPECT_EQ (stateOf (*processor), valid) << c.what;
        EXPECT_TRUE (processor->undoManager.canUndo()) << c.what;
    }

    // A null pointer with a stated size of 100 is refused the same way.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (stateOf (*processor), valid);

    // The undamaged blob loads, and a successful restore clears the undo history.
    load (otherState);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_eq1gain_sldr"), -7.0f);
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (StateTest, AcceptedVariations)
{
    // A lower-case root loads.
    load (blobOf ("<q735><PARAM id=\"kv_q735_mix_sldr\" value=\"30\"/></q735>"));
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 30.0f);

    // A length word beyond the data is clipped to the data; bytes after the text are ignored.
    auto blob = blobOf ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/></Q735>");
    // 0x7fff0000 states far more text than the blob holds, yet the 40 in the text that is there is
    // taken.
    load (blobWithLength (blob, 0x7fff0000u));
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f);

    blob = blobOf ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"50\"/></Q735>");
    // These 13 bytes land after the terminating zero, outside the stated text.
    blob.append ("trailing junk", 13);
    load (blob);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 50.0f);
}

TEST_F (StateTest, StoredValuesThatAreNotFiniteNumbersKeepTheCurrentValues)
{
    // Each parameter is set away from what the blob offers, so a value that slips through would
    // show.
    set ("kv_q735_eq1gain_sldr", 5.0f);
    set ("kv_q735_lsfreq_sldr", 300.0f);
    set ("kv_q735_lpf_btn", 2.0f);
    set ("kv_q735_voicing_sldr", 10.0f);

    load (blobOf ("<Q735>"
                  "<PARAM id=\"kv_q735_eq1gain_sldr\" value=\"nan\"/>"
                  "<PARAM id=\"kv_q735_lsfreq_sldr\" value=\"inf\"/>"
                  "<PARAM id=\"kv_q735_lpf_btn\" value=\"seven\"/>"
                  "<PARAM id=\"kv_q735_voicing_sldr\" value=\"-25.5\"/>"
                  "</Q735>"));

    // nan, inf and the word "seven" each leave their parameter as it was. The one finite value in
    // the same blob, -25.5, is taken, so refusal is per entry, not per blob.
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_eq1gain_sldr"), 5.0f);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_lsfreq_sldr"), 300.0f);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_lpf_btn"), 2.0f);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_voicing_sldr"), -25.5f);

    // Processing after such a load yields only finite samples.
    auto block = TestSupport::noise<float> (2, 512);
    process (block);
    EXPECT_TRUE (allFinite (block));
}

TEST_F (StateTest, RandomDamageNeverBreaksTheProcessor)
{
    // Readies the processor for the processing at the end.
    prepare();
    set ("kv_q735_hammeractv_btn", 1.0f);
    processor->setTreeValue (3, presetIndexKey, extraTag);
    const auto valid = stateOf (*processor);
    // A fixed seed makes all 3000 rounds the same on every run, so a failing round can be
    // replayed.
    juce::Random random (2024);

    for (int round = 0; round < 3000; ++round)
    {
        auto damaged = valid;
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());
        // Each round starts from the valid state and makes one to eight edits.
        const auto edits = 1 + random.nextInt (8);

        for (int e = 0; e < edits; ++e)
        {
            // There are four kinds of damage. Any byte can be set to any value, or the blob cut to
            // a length from 0 to its size. One bit of the length word can be flipped, or a text
            // byte, from offset 8 to before the last byte, set to one of the 11 characters that
            // matter to XML.
            switch (random.nextInt (4))
            {
                case 0:  bytes[random.nextInt ((int) damaged.getSize())] = (juce::uint8) random.nextInt (256); break;
                // setSize may move the data, so the byte pointer is taken again.
                case 1:  damaged.setSize ((size_t) random.nextInt ((int) damaged.getSize() + 1)); bytes = static_cast<juce::uint8*> (damaged.getData()); break;
                case 2:  if (damaged.getSize() >= 8) bytes[4 + random.nextInt (4)] ^= (juce::uint8) (1 << random.nextInt (8)); break;
                default: if (damaged.getSize() > 9) bytes[8 + random.nextInt ((int) damaged.getSize() - 9)] = (juce::uint8) "<>\"=/ &;#x0"[random.nextInt (11)]; break;
            }

            // The byte edits pick an index below the size, and an empty blob has none, so edits
            // stop there.
            if (damaged.getSize() == 0)
                break;
        }

        load (damaged);
    }

    // After all rounds the audio stays finite. The valid state then loads back to the exact same
    // bytes, so no damaged load left anything behind.
    auto block = TestSupport::noise<float> (2, 512);
    process (block);
    EXPECT_TRUE (allFinite (block));

    load (valid);
    EXPECT_EQ (stateOf (*processor), valid);
}

TEST_F (StateTest, TextNestedFarDeeperThanOurOwnIsNeverRead)
{
    // Our own blobs nest two levels deep; a few dozen are still read.
    for (const auto depth : { 2, 32 })
        EXPECT_TRUE (parses (blobOfText (nestedText (depth)))) << depth;

    // Together with depth 33 failing below, this places the reader's limit at 32 levels counting
    // the root.
    set ("kv_q735_mix_sldr", 20.0f);
    processor->setTreeValue (5, widthKey, extraTag);
    const auto valid = stateOf (*processor);

    // The XML reader recurses once per level: a host's thread with a small
    // stack would not survive the deep ones.
    runOnSmallStack ([&]
    {
        // The root and 10,000 a elements are opened and none closed, so this text is both too deep
        // and unfinished.
        const std::string unclosed = "<Q735>" + [] { std::string s; for (int i = 0; i < 10000; ++i) s += "<a>"; return s; }();

        // Depth 33 is one past the deepest that parses. Each text must fail in the reader and,
        // loaded on the same small stack through the fixture captured by reference, leave the
        // processor as it was.
        for (const auto& text : { nestedText (33), nestedText (10000), nestedText (200000), unclosed })
        {
            const auto blob = blobOfText (text);
            EXPECT_FALSE (parses (blob)) << text.size();
            load (blob);
        }
    });

    // The state and the undo history from before the deep texts both remain.
    EXPECT_EQ (stateOf (*processor), valid);
    EXPECT_TRUE (processor->undoManager.canUndo());
}

TEST_F (StateTest, ASizeBeyondTheDataIsNeverReadPastTheBlob)
{
    set ("kv_q735_mix_sldr", 30.0f);
    // Saved at 30, then moved to 60, so the restore below shows by its value whether the blob was
    // taken.
    const auto saved = stateOf (*processor);
    set ("kv_q735_mix_sldr", 60.0f);

    // A blob stating the longest text there can be, handed over with a size far
    // beyond its bytes, as a damaged host file did. Only its own bytes exist.
    const auto stated = blobWithLength (saved, 0x7fffffffu);
    // The copy holds exactly the blob's bytes, while 0x7fffffff in the length word and a size of
    // 1,000,000,000 both claim far more.
    const std::vector<char> exact (static_cast<const char*> (stated.getData()),
                                   static_cast<const char*> (stated.getData()) + stated.getSize());

    processor->setStateInformation (exact.data(), 1000000000);
    // The 30 comes back, taken from the text inside the real bytes.
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 30.0f);
}

TEST_F (StateTest, TextThatStopsInsideAReferenceIsRejected)
{
    set ("kv_q735_mix_sldr", 20.0f);
    processor->setTreeValue (5, widthKey, extraTag);
    const auto valid = stateOf (*processor);

    // Each text ends inside an attribute value, in a reference that is never
    // closed: the reader looks past the end of its copy for the rest. Four
    // lengths of each, so that one ends exactly where that copy ends.
    for (const std::string ending : { "&#x", "&#x4", "&#x41", "&#", "&#6", "&", "&am", "&amp" })
    {
        for (int pad = 0; pad < 4; ++pad)
        {
            // Root, entry and value are never closed, and the value ends in the partial reference
            // after 0 to 3 padding characters: eight endings by four pads, 32 texts.
            const auto text = "<Q735><EXTRA id=\"kv_q735_presetname\" value=\"" + std::string ((size_t) pad, 'x') + ending;
            const auto blob = blobOfText (text);
            EXPECT_FALSE (parses (blob)) << text;
            load (blob);
        }
    }

    // None of the 32 changed the state or dropped the undo history.
    EXPECT_EQ (stateOf (*processor), valid);
    EXPECT_TRUE (processor->undoManager.canUndo());

    // Complete references of every kind are read.
    load (blobOfText ("<Q735><EXTRA id=\"kv_q735_presetname\" value=\"&#x41;&#66;&amp;&lt;&quot;&apos;&gt;&#x1F600;\"/></Q735>"));
    EXPECT_EQ (processor->readPresetNameEntry(), juce::String (juce::CharPointer_UTF8 ("AB&<\"'>\xf0\x9f\x98\x80")));
}

TEST_F (StateTest, OnlyElementsAttributesAndCommentsAreRead)
{
    set ("kv_q735_mix_sldr", 20.0f);
    const auto valid = stateOf (*processor);
    const std::string mix40 = "<PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>";

    // Each text would set the mix to 40 if read, and each is refused as a whole. The faults are
    // text or a reference between elements, CDATA, a document type, an unquoted value or spaces
    // inside tag marks. Others are an unknown or out-of-range reference, a repeated attribute, a
    // byte order mark, an unclosed or missing root, or non-ASCII names.
    const std::string rejected[] = {
        "<Q735>text" + mix40 + "</Q735>",
        "<Q735>" + mix40 + "&amp;</Q735>",
        "<Q735><![CDATA[x]]>" + mix40 + "</Q735>",
        "<!DOCTYPE Q735 [<!ENTITY a \"&#60;x/>\">]><Q735>" + mix40 + "</Q735>",
        "<Q735><PARAM id=kv_q735_mix_sldr value=\"40\"/></Q735>",
        "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\" / ></Q735>",
        "<Q735>< PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/></Q735>",
        "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"&foo;\"/></Q735>",
        "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"&#x110000;\"/></Q735>",
        "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\" value=\"nan\"/></Q735>",
        "<Q735><EXTRA id=\"kv_q735_width\" id=\"kv_q735_mix_sldr\" value=\"nan\"/>" + mix40 + "</Q735>",
        "\xef\xbb\xbf<Q735>" + mix40 + "</Q735>",
        "<Q735>" + mix40,
        "</Q735>",
        // A quote written in more bytes than it needs closes the value for the reader.
        "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\xc0\xa2/></Q735>",
        // Not XML: attributes run together, an entity name in another case.
        "<Q735><PARAM id=\"kv_q735_mix_sldr\"value=\"40\"/></Q735>",
        "<Q735><EXTRA id=\"kv_q735_presetname\" value=\"&LT;\"/>" + mix40 + "</Q735>",
        // A space written as a reference is text, and names are ASCII as ours are.
        "<Q735>&#32;" + mix40 + "</Q735>",
        "<Q735><EXTRA id=\"kv_q735_presetname\" valu\xc3\xa9=\"x\"/>" + mix40 + "</Q735>",
        "<Q735><EXTR\xc3\x81 id=\"kv_q735_presetname\" value=\"x\"/>" + mix40 + "</Q735>",
    };

    for (const auto& text : rejected)
    {
        load (blobOfText (text));
        // Comparing all bytes shows the mix stayed at 20 and nothing else moved.
        EXPECT_EQ (stateOf (*processor), valid) << text;
    }

    // Accepted: a declaration, comments, processing instructions and line breaks before or inside
    // the root, and anything after the root. Single quotes, spaces around = or before >, and a
    // separate closing tag are accepted too.
    const std::string accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735>" + mix40 + "</Q735>",
        "<!-- saved --><?pi x?>\n<Q735>\r\n\t<!-- mix -->" + mix40 + "\n</Q735> anything after the root",
        "<Q735><PARAM id='kv_q735_mix_sldr' value = '40'/></Q735>",
        "<Q735 ><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"></PARAM ></Q735>",
    };

    for (const auto& text : accepted)
    {
        // The mix goes back to 20 before each text, so each 40 is that text's own.
        set ("kv_q735_mix_sldr", 20.0f);
        load (blobOfText (text));
        EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f) << text;
    }
}

TEST_F (StateTest, TextFarBeyondOurOwnIsRefusedBeforeItIsRead)
{
    set ("kv_q735_mix_sldr", 20.0f);
    processor->setTreeValue (5, widthKey, extraTag);
    const auto valid = stateOf (*processor);
    const std::string mix40 = "<PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>";

    // The root and the mix entry, then `entries` more, one of them with `attributes`.
    const auto text = [&mix40] (int attributes, int entries, size_t padding = 0)
    {
        // Holds the root, the mix entry, `padding` spaces and one EXTRA with `attributes`
        // attributes named a0 onward. Then come entries - 1 plain EXTRA entries: entries + 2
        // elements counting the root, so text (2, 9998) gives 10,000.
        std::string t = "<Q735>" + mix40 + std::string (padding, ' ') + "<EXTRA";

        for (int i = 0; i < attributes; ++i)
            t += " a" + std::to_string (i) + "=\"1\"";

        t += "/>";

        for (int i = 1; i < entries; ++i)
            t += "<EXTRA id=\"e\" value=\"1\"/>";

        return t + "</Q735>";
    };

    const auto mebibyte = (size_t) 1 << 20;
    // text (2, 1) plus this much padding is exactly 1 MiB, 1,048,576 bytes; one more space passes
    // it.
    const auto atMostOneMebibyte = mebibyte - text (2, 1).size();

    struct Case { const char* what; std::string text; bool read; };
    // Each limit is tried at and just past its value: 64 attributes on one element, 10,000
    // elements and 1 MiB of text. The far larger cases must be refused just the same.
    const Case cases[] = {
        { "64 attributes on one element", text (64, 1), true },
        { "65 attributes on one element", text (65, 1), false },
        { "8000 attributes on one element", text (8000, 1), false },
        { "10,000 elements", text (2, 9998), true },
        { "10,001 elements", text (2, 9999), false },
        { "300,000 elements", text (2, 299998), false },
        { "a text of 1 MiB", text (2, 1, atMostOneMebibyte), true },
        { "a text one byte longer", text (2, 1, atMostOneMebibyte + 1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        load (blobOfText (c.text));

        // A read case loads the valid state again afterwards, so the byte comparison below holds
        // for both kinds of case.
        if (c.read)
        {
            EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f);
            load (valid);
        }

        EXPECT_EQ (stateOf (*processor), valid);
    }
}

TEST_F (StateTest, StoredNumbersAreReadWithoutOverflow)
{
    // 400 zeros make numbers whose digits overflow any integer, or that are too small for a float
    // after a decimal point.
    const std::string zeros (400, '0');

    struct Case { std::string stored; float mix; int width; };
    // Each text stores one number as both the mix parameter and the width setting. Non-finite
    // results leave the mix at 20 and the width reading 0. Finite ones are held at the ends the
    // cases show: the mix at 0 and 100, the width at -1,000,000,000 and 1,000,000,000. So 1e300
    // reads as 100 and 1,000,000,000.
    const Case cases[] = {
        { "1e9999999999",         20.0f, 0 },              // not finite: the mix keeps its value
        { "-1e9999999999",        20.0f, 0 },
        { "1e309",                20.0f, 0 },
        { "1" + zeros,            20.0f, 0 },
        { "nan",                  20.0f, 0 },
        { "1e-9999999999",         0.0f, 0 },              // too small to hold: zero
        { "0." + zeros + "1",      0.0f, 0 },
        { "4e1",                  40.0f, 40 },
        { " 35 ",                 35.0f, 35 },
        { "-2147483648",           0.0f, -1000000000 },    // held within the bounds
        { "1e300",               100.0f, 1000000000 },
        { "480",                 100.0f, 480 },
    };

    for (const auto& c : cases)
    {
        // Reset to 20 each time, the value the non-finite cases expect to survive.
        set ("kv_q735_mix_sldr", 20.0f);
        const auto text = "<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"" + c.stored + "\"/>"
                          "<EXTRA id=\"kv_q735_width\" value=\"" + c.stored + "\"/></Q735>";
        load (blobOfText (text));

        EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), c.mix) << c.stored;
        EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), c.width) << c.stored;
        // Reading the width as double gives the same as int, so what is held is a whole number
        // within the int range.
        EXPECT_EQ ((double) processor->getTreeValue (widthKey, extraTag), (double) c.width) << c.stored;
    }
}

TEST_F (StateTest, AValueThatIsNotAFiniteNumberOnAnyChildKeepsTheParameter)
{
    // The framework takes a parameter's value from any child whose id names
    // it, whatever the child's type.
    const auto& parameters = processor->getParameters();
    std::vector<float> before;

    for (auto* p : parameters)
    {
        // Each parameter moves to 0.75 or 0.25, whichever is away from its default, so a fall back
        // to the default would show too.
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.75f : 0.25f);
        before.push_back (p->getValue());
    }

    // Three tags, one of neither known type, each with three spellings of a non-finite value,
    // written for every parameter at once.
    for (const std::string tag : { "EXTRA", "PARAM", "X" })
    {
        for (const std::string stored : { "NaN", "inf", "-inf" })
        {
            std::string text = "<Q735>";

            for (auto* p : parameters)
                text += "<" + tag + " id=\"" + dynamic_cast<juce::RangedAudioParameter*> (p)->paramID.toStdString()
                        + "\" value=\"" + stored + "\"/>";

            load (blobOfText (text + "</Q735>"));

            // Every parameter keeps its value exactly, whatever the tag.
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ (parameters[(int) i]->getValue(), before[i]) << tag << " " << stored << " " << parameters[(int) i]->getName (100);

            const auto saved = stateOf (*processor);
            const auto savedText = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) lengthWord (saved));
            EXPECT_TRUE (savedText.contains ("<Q735>")) << savedText;

            // The written state holds no value of nan or inf in any letter case, so nothing
            // non-finite reached the tree either.
            for (auto* written : { "nan\"", "inf\"" })
                EXPECT_FALSE (savedText.containsIgnoreCase (written)) << tag << " " << stored;
        }
    }
}

//==============================================================================
TEST_F (StateTest, SettingsEntriesReadTheSentinelUntilWritten)
{
    // An entry never written reads the text "Invalid Tree!!". That text converts to 0 and false,
    // so by number alone it looks like a stored zero.
    const auto missing = processor->getTreeValue (presetIndexKey, extraTag);
    EXPECT_EQ (missing.toString(), "Invalid Tree!!");
    EXPECT_EQ ((int) missing, 0);
    EXPECT_FALSE ((bool) missing);

    processor->setTreeValue (7, widthKey, extraTag);
    // Writing one entry creates only that one; the height stays missing.
    EXPECT_EQ (processor->getTreeValue (heightKey, extraTag).toString(), "Invalid Tree!!");
    EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), 7);
}

TEST_F (StateTest, SettingsKeysIgnoreCaseButTypesMustExist)
{
    processor->setTreeValue (480, widthKey, extraTag);

    // The key matches in any case, while the type must match exactly: "extra" finds nothing.
    EXPECT_EQ ((int) processor->getTreeValue ("KV_Q735_WIDTH", "EXTRA"), 480);
    EXPECT_EQ (processor->getTreeValue (widthKey, "extra").toString(), "Invalid Tree!!");

    // The parameters' own children answer under their type.
    EXPECT_EQ ((float) processor->getTreeValue ("kv_q735_lpf_btn", paramTag), 7.0f);
}

TEST_F (StateTest, AFirstWriteAppendsOneEntryAndLaterWritesChangeIt)
{
    // Counted first, so the new entry's position is known.
    const auto before = processor->parameterTree.state.getNumChildren();

    processor->setTreeValue (1, redDotStateKey, extraTag);
    // The same key in upper case changes the entry the first write made rather than adding
    // another.
    processor->setTreeValue (0, "KV_Q735_REDDOTSTATE", extraTag);

    const auto root = processor->parameterTree.state;
    ASSERT_EQ (root.getNumChildren(), before + 1);

    // The entry is appended after every existing child, with id as its first property and value
    // second.
    const auto entry = root.getChild (before);
    EXPECT_EQ (entry.getType().toString(), "EXTRA");
    EXPECT_EQ (entry.getPropertyName (0).toString(), "id");
    EXPECT_EQ (entry.getPropertyName (1).toString(), "value");
    EXPECT_EQ ((int) entry.getProperty ("value"), 0);

    // Writing a parameter's child passes the value on to the parameter.
    processor->setTreeValue (3, "kv_q735_lpf_btn", paramTag);
    EXPECT_FLOAT_EQ (processor->parameterTree.getParameter ("kv_q735_lpf_btn")->convertFrom0to1 (
                         processor->parameterTree.getParameter ("kv_q735_lpf_btn")->getValue()), 3.0f);
}

TEST_F (StateTest, DuplicateEntriesAreAllWrittenAndTheFirstIsRead)
{
    // Two entries whose keys differ only in letter case.
    load (blobOf ("<Q735><EXTRA id=\"kv_q735_width\" value=\"1\"/><EXTRA id=\"KV_Q735_WIDTH\" value=\"2\"/></Q735>"));
    // Reading takes the first of them, 1.
    EXPECT_EQ ((int) processor->getTreeValue (widthKey, extraTag), 1);

    // Writing changes every matching entry. The blob held only these two EXTRA children, so
    // finding two at 9 shows both changed.
    processor->setTreeValue (9, widthKey, extraTag);
    const auto root = processor->parameterTree.state;
    int found = 0;

    for (const auto& child : root)
    {
        if (child.getType().toString() == "EXTRA")
        {
            EXPECT_EQ ((int) child.getProperty ("value"), 9);
            ++found;
        }
    }

    EXPECT_EQ (found, 2);
}

TEST_F (StateTest, ABlobWithoutSettingsRemovesThem)
{
    processor->setTreeValue (1, labelModeKey, extraTag);
    // Loading replaces the whole tree, so a setting the blob lacks is gone rather than kept.
    load (blobOf ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"10\"/></Q735>"));
    EXPECT_EQ (processor->getTreeValue (labelModeKey, extraTag).toString(), "Invalid Tree!!");
}

TEST_F (StateTest, TheModifiedMarkBecomesTheRedDotOnTheTimer)
{
    // A tick with no change marked writes no red dot entry.
    processor->timerCallback (0);
    EXPECT_EQ (processor->getTreeValue (redDotStateKey, extraTag).toString(), "Invalid Tree!!");

    // Without the preset bar's timer, changes leave the mark alone.
    set ("kv_q735_mix_sldr", 20.0f);
    // The mark stays 0 until the timer is started.
    EXPECT_EQ (processor->presetModified.load(), 0);

    processor->startPresetModifiedTimer();
    set ("kv_q735_mix_sldr", 30.0f);
    EXPECT_EQ (processor->presetModified.load(), 1);

    // The tick turns the mark into an integer red dot of 1 and clears the mark.
    processor->timerCallback (0);
    const auto redDot = processor->getTreeValue (redDotStateKey, extraTag);
    EXPECT_TRUE (redDot.isInt());
    EXPECT_EQ ((int) redDot, 1);
    EXPECT_EQ (processor->presetModified.load(), 0);

    // With nothing new marked, a tick leaves a red dot of 0 as it is.
    processor->setTreeValue (0, redDotStateKey, extraTag);
    processor->timerCallback (0);
    EXPECT_EQ ((int) processor->getTreeValue (redDotStateKey, extraTag), 0);
    processor->stopPresetModifiedTimer();
}

TEST_F (StateTest, NumbersReadTheSameUnderADecimalCommaLocale)
{
    // The test runs under a decimal-comma locale when one can be set and is skipped otherwise.
    TestSupport::DecimalCommaLocale locale;

    if (locale.name.empty())
        GTEST_SKIP() << "no decimal-comma locale is installed (scripts/install-packages.sh generates de_DE.UTF-8)";

    const auto stored = blobOf ("<Q735><PARAM id=\"kv_q735_eq2gain_sldr\" value=\"-4.5\"/>"
                                "<PARAM id=\"kv_q735_mix_sldr\" value=\"37.0\"/></Q735>");

    // A saved session...
    load (stored);
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_eq2gain_sldr"), -4.5f) << locale.name;
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 37.0f) << locale.name;

    // Written numbers keep a dot as their separator under this locale.
    const auto saved = stateOf (*processor);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) lengthWord (saved))
                     .contains ("<PARAM id=\"kv_q735_eq2gain_sldr\" value=\"-4.5\"/>"));

    // ...and the preset file that a new instance starts from.
    const auto defaultPreset = juce::File (processor->presetFolder).getChildFile ("Default.Q735Preset");
    // A new instance reads this file from the preset folder when it is built, so its values come
    // from a file parsed under the same locale.
    ASSERT_TRUE (defaultPreset.replaceWithData (stored.getData(), stored.getSize()));

    PluginProcessor fresh;
    for (auto [id, value] : { std::pair { "kv_q735_eq2gain_sldr", -4.5f }, std::pair { "kv_q735_mix_sldr", 37.0f } })
    {
        auto* parameter = fresh.parameterTree.getParameter (id);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), value) << id << " under " << locale.name;
    }
}

TEST_F (StateTest, TextThatIsNotUtf8IsRejected)
{
    set ("kv_q735_mix_sldr", 20.0f);
    const auto valid = stateOf (*processor);

    // Each blob is exactly as long as its bytes, so a reader that runs past its end is caught.
    struct Rejected { const char* what; std::string bytes; };
    // Lengths are exact. 0x0c covers the 12 text bytes ending in a three-byte lead followed by M,
    // with no terminator, 20 bytes in all. 0x37 is the 55 text bytes of the other two; with header
    // and zero that makes 64.
    const Rejected cases[] = {
        { "a text that ends inside a character", std::string ("VC2!\x0c\0\0\0<Q735><PAR\xe1M", 20) },
        { "a stray continuation byte", std::string ("VC2!\x37\0\0\0<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"30\"/>\x80</Q735>\0", 64) },
        { "a lead byte without its continuation", std::string ("VC2!\x37\0\0\0<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"30\"/>\xc3</Q735>\0", 64) },
    };

    for (auto& c : cases)
    {
        const juce::MemoryBlock blob (c.bytes.data(), c.bytes.size());
        load (blob);
        EXPECT_EQ (stateOf (*processor), valid) << c.what;
        // The reader alone refuses these bytes too.
        EXPECT_EQ (PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize()), nullptr) << c.what;
    }

    // The same text without the damage loads.
    const std::string good ("VC2!\x36\0\0\0<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"30\"/></Q735>\0", 63);
    load (juce::MemoryBlock (good.data(), good.size()));
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 30.0f);
}

//==============================================================================
TEST_F (StateTest, TextDenseWithReferencesIsReadInFull)
{
    // Our own writer stores every character beyond ASCII as a reference.
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>"
                              "<EXTRA id=\"kv_q735_presetname\" value=\"";
    const std::string end = "\"/></Q735>";
    const std::string pair = "&#65;&#x4E2D;";
    // Each pair is 13 bytes and reads as two characters, 'A' and U+4E2D. As many pairs as fit keep
    // the text within one pair of the limit, as the two asserts check.
    const auto pairs = (XmlReader::maximumTextBytes - start.size() - end.size()) / pair.size();

    std::string text = start;

    for (size_t i = 0; i < pairs; ++i)
        text += pair;

    text += end;
    ASSERT_LE (text.size(), XmlReader::maximumTextBytes);
    ASSERT_GT (text.size(), XmlReader::maximumTextBytes - pair.size());

    // Child 0 is the mix entry and child 1 the name entry holding the references.
    const auto xml = PresetFiles::parseBinaryXml (blobOfText (text).getData(), (int) blobOfText (text).getSize());
    ASSERT_NE (xml, nullptr);
    const auto value = xml->getChildElement (1)->getStringAttribute ("value");
    // Every reference is decoded: twice as many characters as pairs.
    ASSERT_EQ (value.length(), (int) pairs * 2);

    auto t = value.getCharPointer();
    bool everyPairRead = true;

    for (size_t i = 0; i < pairs; ++i)
        everyPairRead = everyPairRead && t.getAndAdvance() == 'A' && t.getAndAdvance() == 0x4e2d;

    EXPECT_TRUE (everyPairRead);

    // The processor takes the same dense text, as the mix shows.
    load (blobOfText (text));
    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f);
}

TEST_F (StateTest, WhatIsTakenIsWrittenBackInAFormThatIsReadAgain)
{
    const std::string mix40 = "<PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735>" + mix40;

    // A state holding one entry of ours besides the mix, and one entry that is not ours with the given value.
    const auto withValue = [&] (const std::string& value)
    {
        // Width 500 is ours, and the entry named "not ours" carries the bulk that brings the text
        // to the reader's limits.
        return head + "<EXTRA id=\"kv_q735_width\" value=\"500\"/><EXTRA id=\"not ours\" value=\"" + value + "\"/></Q735>";
    };

    // The same, padded so that the whole text takes `size` bytes.
    const auto ofSize = [&] (size_t size, const std::string& unit)
    {
        // Units are added while the whole still fits, so the text is at most `size` bytes and
        // within one unit of it.
        const auto empty = withValue ("");
        std::string value;

        while (empty.size() + value.size() + unit.size() <= size)
            value += unit;

        return withValue (value);
    };

    const auto entries = [&] (int count)
    {
        // The root, the mix and the width are three elements, so the loop adds count - 3 more:
        // count in all.
        std::string text = head + "<EXTRA id=\"kv_q735_width\" value=\"500\"/>";

        for (int i = 3; i < count; ++i)
            text += "<EXTRA id=\"e\" value=\"1\"/>";

        return text + "</Q735>";
    };

    std::string attributes = head + "<EXTRA id=\"kv_q735_width\"";

    // The id plus maximumAttributesPerElement - 1 more attributes put this entry exactly at the
    // limit.
    for (int i = 1; i < XmlReader::maximumAttributesPerElement; ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";

    attributes += "/></Q735>";

    const std::string cjk = "\xe4\xb8\xad";
    const std::string emoji = "\xf0\x9f\x98\x80";

    // Every parameter away from its default, where a state that lacks it leaves it.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.75f : 0.25f);

    struct Case { const char* what; std::string text; };
    // 130,000 three-byte characters are 390,000 bytes, while the KiB case fills to 399,360. Our
    // writer stores characters beyond ASCII as references, so writing these back as they came
    // could pass the reader's limits. expectReadBack requires the written state to parse and read
    // the same.
    const Case cases[] = {
        { "a value of 390 KB of CJK characters", withValue ([&] { std::string v; for (int i = 0; i < 130000; ++i) v += cjk; return v; }()) },
        { "a value of 390 KiB of CJK characters", ofSize (390 * 1024, cjk) },
        { "a text of 1 MiB less 40 bytes", ofSize (XmlReader::maximumTextBytes - 40, "x") },
        { "a text of 1 MiB", ofSize (XmlReader::maximumTextBytes, "x") },
        { "a text of 1 MiB of three-byte characters", ofSize (XmlReader::maximumTextBytes, cjk) },
        { "a text of 1 MiB of references to quotes", ofSize (XmlReader::maximumTextBytes, "&quot;") },
        { "a text of 1 MiB of quotes in single quotes", [&] { auto t = ofSize (XmlReader::maximumTextBytes, "\""); const auto at = t.rfind ("value=\"") + 6; t[at] = '\''; t[t.rfind ("\"/>")] = '\''; return t; }() },
        { "10,000 elements", entries (XmlReader::maximumElements) },
        { "64 attributes on an entry of ours", attributes },
        { "a name of 10,000 four-byte characters",
          head + "<EXTRA id=\"kv_q735_presetname\" value=\"" + [&] { std::string v; for (int i = 0; i < 10000; ++i) v += emoji; return v; }() + "\"/></Q735>" },
    };

    // In the single-quote case, the last value's opening quote, 6 bytes past the start of
    // "value=", and its closing quote become single quotes. The double quotes inside are then
    // plain characters.
    for (const auto& c : cases)
    {
        // Each text is within the reader's size limit as loaded.
        ASSERT_LE (c.text.size(), XmlReader::maximumTextBytes) << c.what;
        load (TestSupport::blobOfText (c.text));
        // ASSERT stops at the first failing case, since later cases start from its state.
        ASSERT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f) << c.what;
        ASSERT_NO_FATAL_FAILURE (expectReadBack (c.what));

        // A session goes on writing its settings into the state it took.
        processor->setTreeValue (1, redDotStateKey, extraTag);
        processor->setTreeValue (640, widthKey, extraTag);
        processor->setTreeValue ("1.0.7", versionKey, extraTag);
        processor->writePresetNameEntry ("Session");
        ASSERT_NO_FATAL_FAILURE (expectReadBack (std::string (c.what) + ", with the session's settings"));

        // Back to 20, so the next case's 40 comes from its own load.
        set ("kv_q735_mix_sldr", 20.0f);
    }
}

TEST_F (StateTest, NamesOfEveryKindAreWrittenSoThatTheyAreReadAgain)
{
    struct Case { const char* what; juce::String name; juce::String read; };
    // Tabs and ordinary characters of any script pass. Other controls below U+0020, U+FFFE,
    // U+FFFF, a lone surrogate and bytes that are not UTF-8 each read back as one U+FFFD.
    const Case cases[] = {
        { "plain",              "Warm Mix",                                              "Warm Mix" },
        { "Japanese",           juce::CharPointer_UTF8 ("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84"), juce::CharPointer_UTF8 ("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84") },
        { "a tab",              "Warm\tMix",                                             "Warm\tMix" },
        { "10,000 characters",  juce::String::repeatedString ("x", 10000),              juce::String::repeatedString ("x", 10000) },
        { "U+0001",             "a" + character (0x1) + "b",                             "a" + replacement + "b" },
        { "U+0008",             character (0x8),                                         replacement },
        { "U+000B and U+000C",  character (0xb) + character (0xc),                       replacement + replacement },
        { "U+000E and U+001F",  character (0xe) + "x" + character (0x1f),                replacement + "x" + replacement },
        { "U+FFFE",             "x" + character (0xfffe),                                "x" + replacement },
        { "U+FFFF",             character (0xffff) + "x",                                replacement + "x" },
        { "a lone surrogate",   "a" + character (0xd800),                                "a" + replacement },
        { "Latin-1 bytes",      rawBytes ("Gr\xe4n"),                                    "Gr" + replacement + "n" },
        { "a control before a dot", character (0x1) + ".hidden",                         replacement + ".hidden" },
    };

    processor->setTreeValue (0, redDotStateKey, extraTag);

    for (const auto& c : cases)
    {
        // Each name goes through the processor's own name entry, is read back as cleaned, then is
        // carried through a full write and restore.
        processor->writePresetNameEntry (c.name);
        EXPECT_EQ (processor->readPresetNameEntry(), c.read) << c.what;
        EXPECT_FALSE (holdsCharacterXmlRefuses (processor->readPresetNameEntry())) << c.what;
        ASSERT_NO_FATAL_FAILURE (expectReadBack (c.what));
    }

    // A setting written with such a character is written so that it is read again.
    processor->setTreeValue ("v" + character (0x2), versionKey, extraTag);
    ASSERT_NO_FATAL_FAILURE (expectReadBack ("a setting holding U+0002"));
}

TEST_F (StateTest, ReferencesToCharactersXmlDoesNotAllowReadAsReplacements)
{
    // The framework's writer stored such characters as references before names were cleaned.
    load (blobOfText ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/>"
                      "<EXTRA id=\"kv_q735_presetname\" value=\"&#1;Gr&#4;n&#x1F;&#65534;&#xFFFF;&#xd800;&#0000011;&#9;\"/></Q735>"));

    EXPECT_FLOAT_EQ (parameterValue ("kv_q735_mix_sldr"), 40.0f);
    // In order, U+0001, U+0004, U+001F, U+FFFE, U+FFFF, a lone surrogate and U+000B written with
    // leading zeros each become U+FFFD. "Gr" and "n" stay as they are, and &#9; stays a tab.
    EXPECT_EQ (processor->readPresetNameEntry(),
               replacement + "Gr" + replacement + "n" + replacement + replacement + replacement + replacement + replacement + "\t");
    ASSERT_NO_FATAL_FAILURE (expectReadBack ("an old state holding references to such characters"));

    // Text that is no reference, or a reference to nothing XML has, is refused as before.
    set ("kv_q735_mix_sldr", 20.0f);
    const auto valid = stateOf (*processor);

    // Refused references: zero, one past U+10FFFF, one without its ';', empty decimal and
    // hexadecimal ones, a negative one and one whose digits overflow any integer.
    for (const std::string value : { "&#0;", "&#x110000;", "&#1", "&#;", "&#x;", "&#-1;", "&#99999999999999999999999;" })
    {
        load (blobOfText ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/><EXTRA id=\"e\" value=\"" + value + "\"/></Q735>"));
        // Each refused text leaves the written state exactly as before.
        EXPECT_EQ (stateOf (*processor), valid) << value;
    }
}

namespace
{
    // Every identifier our entries carry, each with both entry types.
    std::vector<std::pair<juce::String, juce::String>> everyStoredEntry()
    {
        // Every host parameter, numeric setting and text setting, each paired with both tags, so a
        // value read under the wrong type would also show.
        std::vector<std::pair<juce::String, juce::String>> entries;

        for (const auto& keys : { std::vector<const juce::String*> (hostParameterIds.begin(), hostParameterIds.end()),
                                  std::vector<const juce::String*> (numericSettingKeys.begin(), numericSettingKeys.end()),
                                  std::vector<const juce::String*> (textSettingKeys.begin(), textSettingKeys.end()) })
            for (auto* key : keys)
                for (auto* type : { &paramTag, &extraTag })
                    entries.emplace_back (*key, *type);

        return entries;
    }

    // What the readers of the "Default" preset read from the root, for every entry of ours.
    std::vector<juce::String> presetValuesOf (const juce::XmlElement& root)
    {
        // Each value is labelled with its type and id, so differences names the entry that
        // disagrees.
        std::vector<juce::String> values;

        for (const auto& [id, type] : everyStoredEntry())
            values.push_back (type + " " + id + "=" + PresetFiles::presetValue (root, id, type).toString());

        return values;
    }

    // Whether the element holds some of the attributes of `whole`, in their
    // order, each with its value or a start of it, and nothing else.
    bool isPartOf (const juce::XmlElement& part, const juce::XmlElement& whole)
    {
        // A part needs the same tag and no children of its own.
        if (part.getTagName() != whole.getTagName() || part.getNumChildElements() > 0)
            return false;

        // Part attributes are matched in order: w moves forward to the next attribute of that
        // name, then past it for the next one. Part value "xx" matches whole value "xxxx", while
        // another order or an unknown name returns false. A part with no attributes matches.
        for (int i = 0, w = 0; i < part.getNumAttributes(); ++i, ++w)
        {
            while (w < whole.getNumAttributes() && whole.getAttributeName (w) != part.getAttributeName (i))
                ++w;

            if (w == whole.getNumAttributes() || ! whole.getAttributeValue (w).startsWith (part.getAttributeValue (i)))
                return false;
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> readBlob (const juce::MemoryBlock& blob)
    {
        return PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize());
    }

    std::string repeated (const std::string& text, int count)
    {
        std::string all;

        for (int i = 0; i < count; ++i)
            all += text;

        return all;
    }
}

// A state that needs reducing is written so that each reader of ours reads
// from it what it reads from the state: a restore, the "Default" preset's
// readers, the shared settings taken from it and the upkeep of the preset
// files; and its children are kept whole, in their order, while they fit.
TEST_F (StateTest, AReducedStateReadsTheSameForEveryReaderOfOurs)
{
    // unknown (n) gives n entries the processor does not know.
    const auto unknown = [] (int count) { return repeated ("<EXTRA id=\"e\" value=\"1\"/>", count); };
    // One entry whose value alone is the reader's whole text limit, so no state holding it whole
    // can be read.
    const auto large = "<EXTRA id=\"large\" value=\"" + std::string (XmlReader::maximumTextBytes, 'x') + "\"/>";
    // Two entries of ours whose values every reader must still find.
    const std::string ours = "<PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/><EXTRA id=\"kv_q735_glabel_btn\" value=\"1\"/>";

    // Each too large for the reader, or holding a name it refuses, as the framework writes it.
    struct Case { const char* what; std::string entries; };
    // The cases put entries of ours where reducing could lose them. They sit after the large entry
    // or behind many unknown entries, under another tag or letter case, or inside attributes too
    // large to keep whole.
    const Case cases[] = {
        { "the Default's value in an entry's second attribute",
          ours + large + "<PARAM id=\"kv_q735_hpfpos_btn\" x=\"2\" value=\"5\"/>" },
        { "a setting read from its settings entry after entries of the other type for its key",
          ours + unknown (10000) + "<PARAM id=\"KV_Q735_WIDTH\" value=\"1\"/><PARAM id=\"kv_q735_width\" value=\"2\"/>"
               "<EXTRA id=\"Kv_Q735_Width\" value=\"700\"/>" },
        { "the only entry of exactly the settings type is one we do not know",
          "<extra id=\"kv_q735_width\" value=\"640\"/><extra id=\"kv_q735_presetname\" value=\"Warm\"/><e/>" + large
              + "<EXTRA id=\"e\" value=\"1\"/>" },
        { "an identifier of ours in the first attribute of a child of another type",
          "<PARAM id=\"kv_q735_mix_sldr\" value=\"40\"/><EXTRA id=\"kv_q735_width\" value=\"500\"/>" + large
              + "<FOO name=\"kv_q735_glabel_btn\"/>" },
        { "the first two attributes of entries of ours are both large",
          "<PARAM id=\"kv_q735_hpfpos_btn\" x=\"" + std::string (600000, '3') + "\" value=\"5\"/>"
              "<EXTRA id=\"kv_q735_glabel_btn\" x=\"" + std::string (600000, '4') + "\" value=\"1\"/>" + unknown (3) },
        { "unknown entries that fit before one that does not", ours + unknown (3) + large + unknown (3) },
        { "an attribute name that is not an XML name", ours + unknown (3) + "<EXTRA id=\"e\" value=\"1\" a-b=\"1\"/>" + unknown (3) },
    };

    // The "Default" preset file that the preset readers and upkeep below read and write.
    const auto defaultPreset = TestSupport::documentsFolder().getChildFile ("Korvane/" + productFolderName + "/Presets/Default"
                                                                            + presetExtension);
    // A small preset that each state's shared settings are taken into.
    const auto sharedTarget = blobOf ("<Q735><PARAM id=\"kv_q735_mix_sldr\" value=\"10\"/><EXTRA id=\"kv_q735_width\" value=\"300\"/></Q735>");
    // Both instances are reused across cases; each case replaces before's tree and restores after
    // from the blob.
    PluginProcessor before, after;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto given = juce::parseXML ("<Q735>" + c.entries + "</Q735>");
        ASSERT_NE (given, nullptr);

        // An attribute named "a-b" in the text is named "a b", which no reader of XML takes.
        for (auto* child : given->getChildIterator())
        {
            // Renamed after parsing, since the text parser would not take a name with a space.
            if (child->hasAttribute ("a-b"))
            {
                child->removeAttribute ("a-b");
                child->setAttribute ("a b", "1");
            }
        }

        // The tree is set directly, without the reader, and then turned back into XML as the
        // framework holds it.
        before.parameterTree.replaceState (juce::ValueTree::fromXml (*given));
        const auto tree = before.parameterTree.copyState().createXml();

        juce::MemoryBlock asTheFrameworkWritesIt;
        juce::AudioProcessor::copyXmlToBinary (*tree, asTheFrameworkWritesIt);
        // The framework's own form is refused by the reader, so each case does need reducing.
        ASSERT_EQ (readBlob (asTheFrameworkWritesIt), nullptr) << "needs no reduction";

        // The processor's state of the same tree must read.
        const auto blob = stateOf (before);
        const auto written = readBlob (blob);
        ASSERT_NE (written, nullptr);

        // Restored.
        after.setStateInformation (blob.getData(), (int) blob.getSize());
        // The restored instance reads every setting as the original does.
        const auto expected = settingsOf (before), read = settingsOf (after);
        EXPECT_TRUE (read == expected) << differences (expected, read);

        // As the "Default" preset.
        ASSERT_TRUE (defaultPreset.replaceWithData (blob.getData(), blob.getSize()));
        // The preset readers find in the file what they find in the full tree.
        const auto fromFile = presetValuesOf (*PresetFiles::readPreset (defaultPreset));
        EXPECT_TRUE (fromFile == presetValuesOf (*tree)) << differences (presetValuesOf (*tree), fromFile);
        // The processor's own reader of the Default preset agrees with the full tree as well.
        EXPECT_EQ (after.getDefaultPresetValue (kv_q735_hpfpos_btn, paramTag).toString(),
                   PresetFiles::presetValue (*tree, kv_q735_hpfpos_btn, paramTag).toString());

        // Its shared settings taken into a preset saved over it.
        auto shared = readBlob (sharedTarget);
        // The full tree's shared settings go into one copy, while keepThoseOfDefaultPreset takes
        // them from the file into another; both must read alike.
        SharedSettings::takeThoseOf (*tree, *shared);
        auto saved = sharedTarget;
        SharedSettings::keepThoseOfDefaultPreset (defaultPreset, saved);
        ASSERT_NE (readBlob (saved), nullptr);
        EXPECT_TRUE (presetValuesOf (*readBlob (saved)) == presetValuesOf (*shared))
            << differences (presetValuesOf (*shared), presetValuesOf (*readBlob (saved)));

        // A shared setting written into every preset.
        for (const auto& [id, type] : { std::pair (labelModeKey, extraTag), std::pair (kv_q735_hpfpos_btn, paramTag) })
        {
            // The expected result: the full tree with the same value written into it.
            juce::XmlElement changed (*tree);
            PresetFiles::setPresetValue (changed, "1", id, type);
            // The file is rewritten from the blob first, so each setting starts from the reduced
            // state rather than the previous edit.
            ASSERT_TRUE (defaultPreset.replaceWithData (blob.getData(), blob.getSize()));
            after.setValueInAllPresets (1, id, type);
            EXPECT_EQ (after.getDefaultPresetValue (id, type).toString(), PresetFiles::presetValue (changed, id, type).toString()) << id;
        }

        // The children are kept whole, from the first on, while the text still
        // reads back: with the next of them whole, it would not.
        const auto childrenOf = [] (const juce::XmlElement& root)
        {
            return std::vector<const juce::XmlElement*> (root.getChildIterator().begin(), root.getChildIterator().end());
        };

        // Counts the leading written children equivalent to the state's own, with attributes in
        // their order.
        const auto stateChildren = childrenOf (*tree), writtenChildren = childrenOf (*written);
        size_t whole = 0;

        while (whole < writtenChildren.size() && whole < stateChildren.size()
               && writtenChildren[whole]->isEquivalentTo (stateChildren[whole], false))
            ++whole;

        // At least one child must be cut or dropped, since the full state does not read.
        ASSERT_LT (whole, stateChildren.size());
        juce::XmlElement longer (*written);

        // A cut copy at the next position is removed, and the full child is put in its place. That
        // longer text must be refused, proving one more whole child would not fit.
        if (whole < writtenChildren.size() && isPartOf (*writtenChildren[whole], *stateChildren[whole]))
            longer.removeChildElement (longer.getChildElement ((int) whole), true);

        longer.insertChildElement (new juce::XmlElement (*stateChildren[whole]), (int) whole);
        juce::MemoryBlock longerBlob;
        juce::AudioProcessor::copyXmlToBinary (longer, longerBlob);
        EXPECT_EQ (readBlob (longerBlob), nullptr) << whole << " kept whole";

        // Each later child is a part of one of the state's children, in their order.
        for (size_t w = whole, s = whole; w < writtenChildren.size(); ++w, ++s)
        {
            // s only moves forward, so each later written child is a cut copy of a state child in
            // the same order, none invented or reordered.
            while (s < stateChildren.size() && ! isPartOf (*writtenChildren[w], *stateChildren[s]))
                ++s;

            ASSERT_LT (s, stateChildren.size()) << writtenChildren[w]->toString().substring (0, 200);
        }
    }
}
