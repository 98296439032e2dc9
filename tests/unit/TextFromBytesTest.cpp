// Text made from bytes that need not be UTF-8 (file names, the environment):
// every way the framework takes UTF-8 sizes the text by what it writes and
// keeps only well-formed UTF-8, each sequence that is not UTF-8 becoming U+FFFD.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "ByteNames.h"

#include <cstring>
#include <functional>
#include <string>

namespace
{
    // U+FFFD as its three UTF-8 bytes; every expected text below holds one copy per sequence that
    // is not UTF-8.
    const std::string replacementBytes = "\xef\xbf\xbd";

    // bytes is what is fed in and text is the UTF-8 expected out; where the two are equal the
    // bytes were already well-formed, which the directory test relies on.
    struct Case { const char* what; std::string bytes, text; };

    // The replacement counts follow the table: "a\xe0\x80\x80z" gives three, one per byte, while
    // "\xf0\x9f\x98x" gives one, since those three bytes open a four-byte character that the
    // letter then cuts short.
    const Case cases[] = {
        { "plain",                          "Warm Mix",                    "Warm Mix" },
        { "UTF-8 of two, three and four bytes", "\xc3\xa0 \xe6\x9a\x96 \xf0\x9f\x98\x80", "\xc3\xa0 \xe6\x9a\x96 \xf0\x9f\x98\x80" },
        { "U+FFFD itself",                  "a\xef\xbf\xbd",               "a" + replacementBytes },
        { "a Latin-1 name",                 "Voix \xe0 la carte",          "Voix " + replacementBytes + " la carte" },
        { "Latin-1 capitals and eth",       "\xc0 \xf0",                   replacementBytes + " " + replacementBytes },
        { "a lone 0x80 before letters",     "\x80" "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", replacementBytes + "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN" },
        { "an overlong zero",               "a\xc0\x80z",                  "a" + replacementBytes + replacementBytes + "z" },
        { "an overlong zero of three bytes", "a\xe0\x80\x80z",             "a" + replacementBytes + replacementBytes + replacementBytes + "z" },
        { "C0, E0, F0 before a letter",     "\xc0x\xe0x\xf0x",             replacementBytes + "x" + replacementBytes + "x" + replacementBytes + "x" },
        { "cut short at the end",           "ends\xf0\x9f",                "ends" + replacementBytes },
        { "cut short before a letter",      "\xf0\x9f\x98x",               replacementBytes + "x" },
        { "a surrogate",                    "s\xed\xa0\x80",               "s" + replacementBytes + replacementBytes + replacementBytes },
        { "beyond U+10FFFF",                "\xf4\x90\x80\x80",            replacementBytes + replacementBytes + replacementBytes + replacementBytes },
        { "bytes that never start a character", "\xf5\x80\xff",            replacementBytes + replacementBytes + replacementBytes },
    };

    // Every way the framework makes a string of UTF-8 bytes.
    struct Maker { const char* what; std::function<juce::String (const std::string&)> make; };

    // The size of 1000 in the second maker exceeds every case, so the zero byte ends the text
    // there; operator+= appends to "x" and substring (1) drops it again.
    const Maker makers[] = {
        { "String (CharPointer_UTF8)",     [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str())); } },
        { "String (CharPointer_UTF8, n)",  [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str()), 1000); } },
        { "String (start, end)",           [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.data()), juce::CharPointer_UTF8 (b.data() + b.size())); } },
        { "String::fromUTF8",              [] (const std::string& b) { return juce::String::fromUTF8 (b.c_str()); } },
        { "String::fromUTF8 with a size",  [] (const std::string& b) { return juce::String::fromUTF8 (b.data(), (int) b.size()); } },
        { "String (std::string)",          [] (const std::string& b) { return juce::String (b); } },
        { "operator+= (const char*)",      [] (const std::string& b) { juce::String s ("x"); s += b.c_str(); return s.substring (1); } },
        { "StringRef",                     [] (const std::string& b) { return juce::String (juce::StringRef (b.c_str())); } },
    };

    // Returns the bytes up to the size the string reports, so a wrong size or a stray zero byte
    // inside would show up here.
    std::string bytesOf (const juce::String& text)
    {
        return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

// Every maker is run on every case, so each framework path must produce the same bytes.
TEST (TextFromBytes, EachSequenceThatIsNotUtf8BecomesTheReplacementCharacter)
{
    for (const auto& maker : makers)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (maker.what) + ", " + c.what);
            const auto text = maker.make (c.bytes);
            // Checks the bytes, then that the zero terminator sits right after them, then the
            // character count: "ends\xf0\x9f" must read as five characters, like "ends" plus one
            // U+FFFD.
            EXPECT_EQ (bytesOf (text), c.text);
            EXPECT_EQ (std::strlen (text.toRawUTF8()), c.text.size());
            EXPECT_EQ (text.length(), juce::String (juce::CharPointer_UTF8 (c.text.c_str())).length());
        }
    }
}

TEST (TextFromBytes, BoundsAreCountedInCharactersAsRead)
{
    // The bound of 2 counts characters as read: \xe0 becomes one U+FFFD and "a" the second, so
    // "bc" is dropped.
    EXPECT_EQ (bytesOf (juce::String (juce::CharPointer_UTF8 ("\xe0" "abc"), 2)), replacementBytes + "a");

    // An end inside a character cuts it short; a zero byte ends the text.
    const std::string bytes = "a\xe6\x9a\x96" "b";
    // Three bytes end in the middle of the three-byte character, giving "a" and one U+FFFD.
    EXPECT_EQ (bytesOf (juce::String::fromUTF8 (bytes.data(), 3)), "a" + replacementBytes);
    // The std::string holds five bytes, but the zero byte stops the text after "ab".
    EXPECT_EQ (bytesOf (juce::String (std::string ("ab\0cd", 5))), "ab");
}

TEST (TextFromBytes, DirectoryEntriesWhoseNamesAreNotUtf8AreNotListed)
{
    // Their names would read with U+FFFD in them, which names other paths.
    const TestSupport::TemporaryFolder folder;
    ASSERT_FALSE (folder.path.empty());

    // One file per case, each holding the single byte "x", named with the raw bytes and a
    // .Q735Preset extension.
    for (const auto& c : cases)
        ASSERT_TRUE (TestSupport::makeFileAt (folder.path + "/" + c.bytes + ".Q735Preset", "x")) << c.what;

    // Without the extension, so it cannot count among the presets checked further down.
    ASSERT_TRUE (TestSupport::makeFileAt (folder.path + "/x\xf0\x9f", "x"));

    for (const auto* name : { "Dossier \xe0", "Dossier" })
        ASSERT_EQ (::mkdir ((folder.path + "/" + name).c_str(), 0755), 0) << name;

    const juce::File directory (folder.path);
    juce::StringArray listed;

    // Non-recursive listing of both files and folders, so the Latin-1 folder would show up if it
    // were listed.
    for (const auto& entry : juce::RangedDirectoryIterator (directory, false, "*", juce::File::findFilesAndDirectories))
        listed.add (entry.getFile().getFileName());

    // false means a case-sensitive sort, which makes the comparison with the expected list exact.
    listed.sort (false);

    juce::StringArray expected ("Dossier");

    // Only the three cases whose bytes are already UTF-8 keep their files on the list.
    for (const auto& c : cases)
        if (c.bytes == c.text)
            expected.add (juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())) + ".Q735Preset");

    expected.sort (false);
    EXPECT_EQ (listed, expected);

    // Each listed entry is there under the name listed, as what it is.
    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, "*.Q735Preset"))
        EXPECT_EQ (file.getSize(), 1) << file.getFileName();

    // One less than expected, because "Dossier" is a folder rather than a preset file.
    EXPECT_EQ (directory.findChildFiles (juce::File::findFiles, false, "*.Q735Preset").size(), expected.size() - 1);
    EXPECT_TRUE (directory.getChildFile ("Dossier").isDirectory());
}
