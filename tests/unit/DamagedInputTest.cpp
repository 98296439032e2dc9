// Outside input that is damaged: state blobs handed over by a host and preset
// files in the folder that every instance shares, with the editor open, as a
// session meets them. The fuzz test damages a valid blob thousands of ways
// with a fixed seed.
#include "EditorFixture.h"
#include "PresetFileSupport.h"
#include "core/PresetFiles.h"
#include "core/XmlReader.h"
#include "editor/PresetManagerGui.h"

#include <cmath>

namespace
{
    const auto notANumber = std::numeric_limits<float>::quiet_NaN();

    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Damages a valid blob: in its bytes (bit flips, truncation, changed length
    // words, inserted bytes) or in its text, which is then laid out as a blob
    // again (deep nesting, references left open, text beside elements, odd
    // markup, numbers that are huge, tiny or not numbers, a parameter's value
    // on a child of another type, far more attributes, elements or text than
    // our own, values written densely with character references, as our own
    // writer stores every character beyond ASCII).
    class Damage
    {
    public:
        Damage (juce::int64 seed, juce::StringArray ids) : random (seed), parameterIds (std::move (ids)) {}

        juce::MemoryBlock of (const juce::MemoryBlock& valid)
        {
            auto blob = valid;

            for (int n = 1 + random.nextInt (3); --n >= 0;)
                blob = random.nextInt (3) == 0 ? damageBytes (blob) : damageText (blob);

            return blob;
        }

    private:
        juce::Random random;
        const juce::StringArray parameterIds;

        template <typename Item, size_t size>
        const Item& pick (const Item (&items)[size])   { return items[(size_t) random.nextInt ((int) size)]; }

        int below (size_t n)   { return n > 0 ? random.nextInt ((int) juce::jmin (n, (size_t) std::numeric_limits<int>::max())) : 0; }

        juce::MemoryBlock damageBytes (juce::MemoryBlock blob)
        {
            auto* bytes = static_cast<juce::uint8*> (blob.getData());
            const auto size = blob.getSize();

            switch (random.nextInt (4))
            {
                case 0:
                    for (int n = 1 + random.nextInt (8); --n >= 0 && size > 0;)
                        bytes[below (size)] ^= (juce::uint8) (1 << random.nextInt (8));
                    break;

                case 1:
                    blob.setSize ((size_t) below (size + 1));
                    break;

                case 2:
                    if (size >= 8)
                    {
                        const juce::uint32 lengths[] = { 0, 1, (juce::uint32) size - 9, (juce::uint32) size - 8, (juce::uint32) size,
                                                         0x7fffffff, 0x80000000, 0xffffffff, (juce::uint32) random.nextInt() };
                        const auto length = pick (lengths);

                        for (int i = 0; i < 4; ++i)
                            bytes[4 + i] = (juce::uint8) (length >> (8 * i));
                    }
                    break;

                default:
                {
                    juce::MemoryBlock inserted ((size_t) (1 + random.nextInt (16)));

                    for (size_t i = 0; i < inserted.getSize(); ++i)
                        inserted[i] = (char) random.nextInt (256);

                    blob.insert (inserted.getData(), inserted.getSize(), (size_t) below (size + 1));
                    break;
                }
            }

            return blob;
        }

        juce::MemoryBlock damageText (const juce::MemoryBlock& blob)
        {
            if (blob.getSize() < 8)
                return damageBytes (blob);

            std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 8);

            if (! text.empty() && text.back() == 0)
                text.pop_back();

            switch (random.nextInt (9))
            {
                case 7:   replaceAValue (text, denseReferences()); break;
                case 6:   grow (text);              break;
                case 0:   nest (text);              break;
                case 5:   repeatAnAttribute (text);  break;
                case 1:   leaveReferenceOpen (text); break;
                case 2:   insertAfterATag (text, pick (besideElements)); break;
                case 3:   replaceAValue (text, pick (numbers)); break;
                case 4:   insertAfterATag (text, "<" + pick (otherTags) + " id=\"" + parameterId() + "\" value=\"" + pick (numbers) + "\"/>"); break;
                default:  text.insert ((size_t) below (text.size() + 1), pick (oddMarkup)); break;
            }

            return TestSupport::blobOfText (text);
        }

        void nest (std::string& text)
        {
            const int depths[] = { 1, 30, 31, 40, 3000, 60000 };
            const auto depth = (size_t) pick (depths);
            std::string opening, closing;

            for (size_t i = 0; i < depth; ++i)
                opening += "<a>";

            if (random.nextBool())
                for (size_t i = 0; i < depth; ++i)
                    closing += "</a>";

            insertAfterATag (text, opening + closing);
        }

        // Far more than our own states hold: attributes on one element,
        // elements, or text beyond the longest that is read.
        void grow (std::string& text)
        {
            std::string inserted;

            switch (random.nextInt (3))
            {
                case 0:
                {
                    const int counts[] = { 65, 1000, 8000 };
                    inserted = "<EXTRA";

                    for (int i = pick (counts); --i >= 0;)
                        inserted += " a" + std::to_string (i) + "=\"1\"";

                    inserted += "/>";
                    break;
                }

                case 1:
                {
                    const int counts[] = { 10001, 300000 };

                    for (int i = pick (counts); --i >= 0;)
                        inserted += "<EXTRA id=\"e\" value=\"1\"/>";

                    break;
                }

                default:
                    inserted.assign (XmlReader::maximumTextBytes, ' ');
                    break;
            }

            insertAfterATag (text, inserted);
        }

        // A value of references, some to characters XML does not allow, as
        // the framework's writer stored them, mixed with characters as they stand.
        std::string denseReferences()
        {
            const int counts[] = { 100, 5000, 40000 };
            const std::string units[] = { "&#65;", "&#x4E2D;", "&#1;", "&#xFFFE;", "&#128512;", "&amp;", "&quot;", "\xe4\xb8\xad", "&#9;" };
            std::string value;

            for (int i = pick (counts); --i >= 0;)
                value += pick (units);

            return value;
        }

        void leaveReferenceOpen (std::string& text)
        {
            const std::string endings[] = { "&", "&#", "&#x", "&#x4", "&#1", "&a", "&amp", "&quot" };
            const auto quote = text.find ('"', (size_t) below (text.size()));
            text = text.substr (0, quote == std::string::npos ? text.size() : quote + 1) + pick (endings);
        }

        void insertAfterATag (std::string& text, const std::string& inserted)
        {
            const auto close = text.find ('>', (size_t) below (text.size()));
            text.insert (close == std::string::npos ? text.size() : close + 1, inserted);
        }

        void replaceAValue (std::string& text, const std::string& value)
        {
            const auto start = text.find ("value=\"", (size_t) below (text.size()));

            if (start == std::string::npos)
                return;

            const auto from = start + 7;
            const auto to = text.find ('"', from);
            text.replace (from, to == std::string::npos ? std::string::npos : to - from, value);
        }

        // The element's value or id once more, before the end of a tag.
        void repeatAnAttribute (std::string& text)
        {
            const auto end = text.find ("/>", (size_t) below (text.size()));
            const auto repeated = random.nextBool() ? " value=\"" + pick (numbers) + "\""
                                                    : " id=\"" + parameterId() + "\"";
            text.insert (end == std::string::npos ? text.size() : end, repeated);
        }

        std::string parameterId()
        {
            const auto id = parameterIds[random.nextInt (parameterIds.size())];
            return (random.nextInt (4) == 0 ? id.toUpperCase() : id).toStdString();
        }

        const std::string numbers[28] = {
            "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e9999999999", "-1e9999999999", "1e309", "-1e309",
            "1e-9999999999", "1" + std::string (400, '0'), "0." + std::string (400, '0') + "1", "-2147483648",
            "2147483648", "4294967296", "1e38", "3.5e38", "-3.5e38", "0x1p4", " 12 ", "", "1.5.6", "1e", "e5", "--1",
            "12K", "99999999999999999999"
        };

        const std::string otherTags[3] = { "EXTRA", "PARAM", "X" };

        const std::string besideElements[7] = {
            "x", " text ", "<![CDATA[y]]>", "<a>t<b/></a>", "&amp;", "<!-- c -->", "<?p i?>"
        };

        const std::string oddMarkup[12] = {
            "<!DOCTYPE Q735 [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>", "<!--", "<", "\xef\xbb\xbf", "\xc0\xbc",
            "\xc0\xa2", "\xe2\x82", "< a/>", " x=y", "\"", "'", "\xf4\x90\x80\x80"
        };
    };

    class DamagedInput : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            prepare (44100.0, 256);
        }

        // Every parameter holds a finite value and a processed block comes out finite.
        void expectFiniteEverywhere (PluginProcessor& p, const juce::String& what)
        {
            for (auto* parameter : p.getParameters())
                ASSERT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100) << " after " << what;

            auto block = TestSupport::noise<float> (2, 256, 7);
            juce::MidiBuffer midi;
            p.processBlock (block, midi);
            ASSERT_TRUE (allFinite (block)) << what;
        }

        juce::File presetFolder() const   { return juce::File (processor->presetFolder); }
    };
}

TEST_F (DamagedInput, KnobsNeverTakeAValueThatIsNotANumber)
{
    set (kv_q735_mix_sldr, 30.0f);

    // Every parameter made NaN by a way in that does not check it.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (notANumber);

    // Built, but no message handled yet: the knobs already hold numbers.
    auto* created = processor->createEditorIfNeeded();
    editor = dynamic_cast<PluginEditor*> (created);
    ASSERT_NE (editor, nullptr);

    const auto knobs = TestSupport::childrenOfType<MSlider> (editor->panel);
    ASSERT_EQ (knobs.size(), 26);

    for (auto* knob : knobs)
        ASSERT_TRUE (std::isfinite (knob->getValue())) << knob->getName();

    // Shown and left to settle, which it never did while a knob held a NaN.
    window = std::make_unique<TestSupport::HostWindow> (*created);
    TestSupport::handlePendingMessages (2);
    TestSupport::waitForPaint (*created);

    // A host turns "Mix", then sends a NaN for it: the knob keeps the value.
    MSlider* mixKnob = nullptr;

    for (auto* knob : knobs)
        if (knob->getName() == kv_q735_mix_sldr)
            mixKnob = knob;

    ASSERT_NE (mixKnob, nullptr);
    set (kv_q735_mix_sldr, 40.0f);
    TestSupport::pumpUntil ([mixKnob] { return mixKnob->getValue() == 40.0; });
    EXPECT_EQ (mixKnob->getValue(), 40.0);

    processor->parameterTree.getParameter (kv_q735_mix_sldr)->setValueNotifyingHost (notANumber);
    TestSupport::handlePendingMessages (2);
    EXPECT_EQ (mixKnob->getValue(), 40.0);

    TestSupport::saveScreenshot (*created, "editor-after-values-that-are-not-numbers");
}

TEST_F (DamagedInput, FuzzedStatesAndPresetFilesLeaveTheProcessorSound)
{
    // The preset bar's list: "Default" and the preset under test.
    const auto fuzzed = presetFolder().getChildFile ("Fuzzed" + presetExtension);
    const auto defaultPreset = presetFolder().getChildFile ("Default" + presetExtension);
    const auto validDefault = TestSupport::contentOf (defaultPreset);

    // A valid state with settings entries, and the same state as a preset file.
    set (kv_q735_hammeractv_btn, 1.0f);
    set (kv_q735_eq2gain_sldr, -4.5f);
    processor->setTreeValue (3, presetIndexKey, extraTag);
    processor->setTreeValue ("Fuzzed", presetNameKey, extraTag);
    processor->setTreeValue (480, widthKey, extraTag);
    const auto valid = stateOf (*processor);
    ASSERT_TRUE (fuzzed.replaceWithData (valid.getData(), valid.getSize()));

    // The bar's list has been shown: every choice loads.
    const auto openBar = [this]
    {
        auto* bar = &openEditor().panel.presetBar;
        bar->comboLook.listShown = 1;
        return bar;
    };

    auto* bar = openBar();

    Damage damage (20240611, processor->parameterIds);
    constexpr int rounds = 2500;

    // The editor stays open through every round, so each load reaches its
    // controls; every 250 rounds it is opened anew over what was loaded, and
    // a new instance starts from a damaged "Default" preset.
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);

        // Through the host's restore.
        {
            processor->setTreeValue (round, "kv_q735_fuzzround", extraTag);
            const auto before = stateOf (*processor);
            const auto blob = damage.of (valid);
            const auto readable = PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize()) != nullptr;

            processor->setStateInformation (blob.getData(), (int) blob.getSize());

            if (! readable)
            {
                ASSERT_EQ (stateOf (*processor), before);
                ASSERT_TRUE (processor->undoManager.canUndo());
            }

            ASSERT_NO_FATAL_FAILURE (expectFiniteEverywhere (*processor, "a restored state"));

            // What the processor writes now, it reads again, and writes the same.
            const auto own = stateOf (*processor);
            ASSERT_NE (PresetFiles::parseBinaryXml (own.getData(), (int) own.getSize()), nullptr);
            processor->setStateInformation (own.getData(), (int) own.getSize());
            ASSERT_EQ (stateOf (*processor), own);
        }

        // Through the preset bar: its list refresh rewrites every preset, its choice loads one.
        {
            const auto blob = damage.of (valid);
            ASSERT_TRUE (fuzzed.replaceWithData (blob.getData(), blob.getSize()));
            const auto readable = PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize()) != nullptr;

            bar->refreshPresetList();

            // A file that is not read is left as it is; one that is read, the
            // upkeep writes back in a form that is read again.
            if (! readable)
                ASSERT_EQ (TestSupport::contentOf (fuzzed), blob);
            else
                ASSERT_NE (PresetFiles::readPreset (fuzzed), nullptr);

            const auto index = bar->presetPaths.indexOf (fuzzed.getFullPathName());
            ASSERT_GE (index, 0);
            bar->presetBox.setSelectedId (index + 1, juce::dontSendNotification);
            bar->comboBoxChanged (&bar->presetBox);

            ASSERT_NO_FATAL_FAILURE (expectFiniteEverywhere (*processor, "a preset chosen in the bar"));
        }

        TestSupport::pumpMessages (1);

        if (round % 250 == 249)
        {
            bar = openBar();

            const auto blob = damage.of (valid);
            ASSERT_TRUE (defaultPreset.replaceWithData (blob.getData(), blob.getSize()));
            {
                PluginProcessor started;
                ASSERT_NO_FATAL_FAILURE (expectFiniteEverywhere (started, "a start from the \"Default\" preset"));
            }
            ASSERT_TRUE (defaultPreset.replaceWithData (validDefault.getData(), validDefault.getSize()));
        }
    }
}
