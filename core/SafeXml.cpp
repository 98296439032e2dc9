#include "SafeXml.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace SafeXml
{
    namespace
    {
        constexpr char replacementCharacter[] = "\xef\xbf\xbd";   // U+FFFD in UTF-8

        bool isAsciiName (const char* name) noexcept
        {
            if (name == nullptr || *name == 0)
                return false;

            for (; *name != 0; ++name)
                if ((unsigned char) *name >= 0x80)
                    return false;

            return true;
        }

        // The characters that the framework's writer wrote as references and
        // that expat refuses as such: controls other than tab, line feed and
        // carriage return, surrogates, U+FFFE and U+FFFF (not U+0000, which
        // no text of ours can hold).
        bool isReplacedReference (juce::uint32 c) noexcept
        {
            return c != 0 && ! isAllowedCharacter (c) && c <= 0x10ffff;
        }

        int digitValue (char c, bool hex) noexcept
        {
            if (c >= '0' && c <= '9')
                return c - '0';

            if (hex && c >= 'a' && c <= 'f')
                return c - 'a' + 10;

            if (hex && c >= 'A' && c <= 'F')
                return c - 'A' + 10;

            return -1;
        }

        // Copies the text into `replaced` with each reference to a character
        // that isReplacedReference() names written as U+FFFD itself, and tells
        // whether there was any. One pass; the text never grows, since the
        // shortest such reference ("&#1;") is longer than the character.
        bool replaceDisallowedReferences (const char* text, size_t length, std::string& replaced)
        {
            const auto* const end = text + length;
            const auto* copiedUpTo = text;
            bool any = false;

            for (auto* p = text; p < end;)
            {
                p = static_cast<const char*> (std::memchr (p, '&', (size_t) (end - p)));

                if (p == nullptr)
                    break;

                auto* q = p + 1;

                if (q == end || *q != '#')
                {
                    p = q;
                    continue;
                }

                const bool hex = ++q < end && *q == 'x';

                if (hex)
                    ++q;

                const auto* const digits = q;
                juce::uint32 value = 0;
                bool tooLarge = false;

                // Every digit is passed, however many there are; none of them is an ampersand.
                for (int digit; q < end && (digit = digitValue (*q, hex)) >= 0; ++q)
                {
                    if (! tooLarge)
                    {
                        value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
                        tooLarge = value > 0x10ffff;
                    }
                }

                if (q > digits && q < end && *q == ';' && ! tooLarge && isReplacedReference (value))
                {
                    if (! any)
                        replaced.reserve (length);

                    replaced.append (copiedUpTo, p);
                    replaced += replacementCharacter;
                    copiedUpTo = q + 1;
                    any = true;
                }

                p = q;
            }

            if (any)
                replaced.append (copiedUpTo, end);

            return any;
        }

        // An element being read, with its children so far: they go into it,
        // in order, once it ends, since the framework's elements take a new
        // child in constant time only at the front.
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        // Follows expat through the text, building the elements from its
        // events, and stops it at the first thing that is not ours, or once
        // the root element has ended.
        class Reader
        {
        public:
            explicit Reader (const char* t) : text (t)
            {
                XML_SetUserData (parser, this);
                XML_SetElementHandler (parser, startElement, endElement);
                XML_SetCharacterDataHandler (parser, characters);
                XML_SetStartCdataSectionHandler (parser, cdataSection);
                XML_SetStartDoctypeDeclHandler (parser, doctype);
                XML_SetEntityDeclHandler (parser, entity);
            }

            ~Reader()   { XML_ParserFree (parser); }

            std::unique_ptr<juce::XmlElement> read (size_t length)
            {
                if (parser == nullptr)
                    return nullptr;

                XML_Parse (parser, text, (int) length, XML_TRUE);
                return refused ? nullptr : std::move (root);
            }

        private:
            // The protocol encoding outweighs any declared in the text.
            const XML_Parser parser = XML_ParserCreate ("UTF-8");
            const char* const text;
            std::vector<OpenElement> open;
            std::unique_ptr<juce::XmlElement> root;
            int elements = 0;
            bool refused = false;

            static Reader& of (void* data)   { return *static_cast<Reader*> (data); }

            // Whether expat is still to be followed (a stopped parser may still
            // report what it had already read).
            bool reading() const noexcept   { return ! refused && root == nullptr; }

            void refuse()
            {
                refused = true;
                XML_StopParser (parser, XML_FALSE);
            }

            static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
            {
                auto& r = of (data);

                if (! r.reading())
                    return;

                if ((int) r.open.size() == maximumDepth || ++r.elements > maximumElements || ! isAsciiName (name))
                    return r.refuse();

                auto element = std::make_unique<juce::XmlElement> (juce::String (juce::CharPointer_UTF8 (name)));

                for (int i = 0; attributes[2 * i] != nullptr; ++i)
                {
                    if (i == maximumAttributesPerElement || ! isAsciiName (attributes[2 * i]))
                        return r.refuse();

                    // expat has refused a name given twice, and hands over the value decoded.
                    element->setAttribute (juce::Identifier (juce::String (juce::CharPointer_UTF8 (attributes[2 * i]))),
                                           juce::String (juce::CharPointer_UTF8 (attributes[2 * i + 1])));
                }

                r.open.push_back ({ std::move (element), {} });
            }

            static void XMLCALL endElement (void* data, const XML_Char*)
            {
                auto& r = of (data);

                if (! r.reading() || r.open.empty())
                    return;

                auto ended = std::move (r.open.back());
                r.open.pop_back();

                for (auto child = ended.children.rbegin(); child != ended.children.rend(); ++child)
                    ended.element->prependChildElement (child->release());

                if (! r.open.empty())
                {
                    r.open.back().children.push_back (std::move (ended.element));
                    return;
                }

                r.root = std::move (ended.element);
                XML_StopParser (r.parser, XML_FALSE);
            }

            // Only white space as it stands: a reference to a space is text too.
            static void XMLCALL characters (void* data, const XML_Char*, int)
            {
                auto& r = of (data);

                if (! r.reading())
                    return;

                const auto start = XML_GetCurrentByteIndex (r.parser);
                const auto count = XML_GetCurrentByteCount (r.parser);

                if (start < 0 || count <= 0)
                    return r.refuse();

                for (const auto* c = r.text + start; c != r.text + start + count; ++c)
                    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
                        return r.refuse();
            }

            static void XMLCALL cdataSection (void* data)   { of (data).refuse(); }

            static void XMLCALL doctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
            {
                of (data).refuse();
            }

            static void XMLCALL entity (void* data, const XML_Char*, int, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
            {
                of (data).refuse();
            }
        };

        constexpr juce::uint32 notUtf8 = 0xffffffff;

        // Decodes one character from UTF-8 at `p` (before `end`): its value,
        // or notUtf8 for a sequence that is not UTF-8, and how many bytes it
        // takes. A sequence cut short takes the bytes up to where it breaks.
        // Surrogates and values beyond U+10FFFF decode as themselves, so that
        // each is one character that XML does not allow.
        juce::uint32 decode (const juce::uint8* p, const juce::uint8* end, size_t& taken) noexcept
        {
            const auto lead = *p;
            taken = 1;

            if (lead < 0x80)
                return lead;

            const int length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf7 ? 4 : 0;

            if (length == 0)
                return notUtf8;

            juce::uint32 value = lead & (0x7fu >> length);

            for (int i = 1; i < length; ++i, ++taken)
            {
                if (p + i == end || (p[i] & 0xc0) != 0x80)
                    return notUtf8;

                value = (value << 6) | (p[i] & 0x3fu);
            }

            const juce::uint32 smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
            return value < smallest[length] ? notUtf8 : value;
        }

        bool holdsOnlyAllowedCharacters (const char* bytes, size_t length) noexcept
        {
            const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
            const auto* const end = p + length;

            for (size_t taken = 1; p < end; p += taken)
            {
                taken = 1;

                // Printable ASCII, most of any text of ours, needs no decoding.
                if ((*p < 0x20 || *p >= 0x80) && ! isAllowedCharacter (decode (p, end, taken)))
                    return false;
            }

            return true;
        }

        bool holdsOnlyAllowedCharacters (const juce::String& text) noexcept
        {
            return holdsOnlyAllowedCharacters (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        // Counts what is written instead of keeping it.
        class CountingStream : public juce::OutputStream
        {
        public:
            void flush() override {}
            bool setPosition (juce::int64) override   { return false; }
            juce::int64 getPosition() override        { return count; }
            bool write (const void*, size_t bytes) override   { count += (juce::int64) bytes; return true; }

            juce::int64 count = 0;
        };

        const auto documentFormat = juce::XmlElement::TextFormat().singleLine();
        const auto elementFormat = juce::XmlElement::TextFormat().singleLine().withoutHeader();

        size_t writtenSize (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
        {
            CountingStream counter;
            element.writeTo (counter, format);
            return (size_t) counter.count;
        }

        // What the reader counts of an element and all it holds.
        struct Shape
        {
            int elements = 0, depth = 0, attributes = 0;
            bool readable = true;   // names, values and content that the reader takes
        };

        void addShape (const juce::XmlElement& element, int level, Shape& shape)
        {
            if (element.isTextElement())
            {
                shape.readable = shape.readable && element.getText().containsOnly (" \t\r\n");
                return;
            }

            ++shape.elements;
            shape.depth = juce::jmax (shape.depth, level);
            shape.attributes = juce::jmax (shape.attributes, element.getNumAttributes());
            shape.readable = shape.readable && isAsciiName (element.getTagName().toRawUTF8());

            for (int i = 0; i < element.getNumAttributes() && shape.readable; ++i)
                shape.readable = isAsciiName (element.getAttributeName (i).toRawUTF8())
                              && holdsOnlyAllowedCharacters (element.getAttributeValue (i));

            for (auto* child : element.getChildIterator())
                addShape (*child, level + 1, shape);
        }

        Shape shapeOf (const juce::XmlElement& element)
        {
            Shape shape;
            addShape (element, 1, shape);
            return shape;
        }

        bool isWithinBounds (const Shape& shape, int level) noexcept
        {
            return shape.readable && shape.elements <= maximumElements && shape.depth + level - 1 <= maximumDepth
                && shape.attributes <= maximumAttributesPerElement;
        }

        void replaceDisallowedCharacters (juce::XmlElement& element)
        {
            for (int i = 0; i < element.getNumAttributes(); ++i)
                if (const auto& value = element.getAttributeValue (i); ! holdsOnlyAllowedCharacters (value))
                    element.setAttribute (element.getAttributeName (i), withAllowedCharacters (value));

            for (auto* child : element.getChildIterator())
                replaceDisallowedCharacters (*child);
        }

        // Keeps of an entry only what our readers look at: its first, "id" and
        // "value" attributes, in their order, and no children.
        void reduceToEntry (juce::XmlElement& entry)
        {
            std::vector<std::pair<juce::String, juce::String>> attributes;

            for (int i = 0; i < entry.getNumAttributes(); ++i)
                if (const auto& name = entry.getAttributeName (i); i == 0 || name == "id" || name == "value")
                    attributes.emplace_back (name, entry.getAttributeValue (i));

            entry.removeAllAttributes();
            entry.deleteAllChildElements();

            for (const auto& [name, value] : attributes)
                entry.setAttribute (name, value);
        }

        // Shortens the entry's longest value as little as brings its written
        // size within `size` (to nothing, when even that is not enough), and
        // gives its new written size.
        size_t shortenToFit (juce::XmlElement& entry, size_t size)
        {
            int longest = 0;

            for (int i = 1; i < entry.getNumAttributes(); ++i)
                if (entry.getAttributeValue (i).length() > entry.getAttributeValue (longest).length())
                    longest = i;

            const auto name = entry.getAttributeName (longest);
            const auto value = entry.getAttributeValue (longest);
            int fits = 0, tooLong = value.length();

            // The longest start of the value that fits: `fits` does, `tooLong` does not.
            while (tooLong - fits > 1)
            {
                const auto middle = fits + (tooLong - fits) / 2;
                entry.setAttribute (name, value.substring (0, middle));
                (writtenSize (entry, elementFormat) <= size ? fits : tooLong) = middle;
            }

            entry.setAttribute (name, value.substring (0, fits));
            return writtenSize (entry, elementFormat);
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length)
    {
        if (text == nullptr || length == 0 || length > maximumTextBytes)
            return nullptr;

        // Not ours, and the framework's reader never took it either.
        if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
            return nullptr;

        std::string replaced;

        if (replaceDisallowedReferences (text, length, replaced))
            return Reader (replaced.data()).read (replaced.size());

        return Reader (text).read (length);
    }

    bool isAllowedCharacter (juce::uint32 c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
            || (c >= 0x10000 && c <= 0x10ffff);
    }

    juce::String withAllowedCharacters (const juce::String& text)
    {
        return holdsOnlyAllowedCharacters (text) ? text : withAllowedCharacters (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String withAllowedCharacters (const char* bytes, size_t length)
    {
        const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
        const auto* const end = p + length;
        std::string result;
        result.reserve ((size_t) (end - p) + 16);

        for (size_t taken; p < end; p += taken)
        {
            if (isAllowedCharacter (decode (p, end, taken)))
                result.append (reinterpret_cast<const char*> (p), taken);
            else
                result += replacementCharacter;
        }

        return juce::String::fromUTF8 (result.data(), (int) result.size());
    }

    bool isReadableWhenWritten (const juce::XmlElement& root)
    {
        return isWithinBounds (shapeOf (root), 1) && writtenSize (root, documentFormat) <= maximumTextBytes;
    }

    void makeReadableWhenWritten (juce::XmlElement& root, const std::set<const juce::XmlElement*>& kept)
    {
        replaceDisallowedCharacters (root);

        if (isReadableWhenWritten (root))
            return;

        root.removeAllAttributes();

        // Each child is taken out from the front, which takes no search.
        std::vector<juce::XmlElement*> children;

        for (auto* child : root.getChildIterator())
            children.push_back (child);

        for (auto* child : children)
            root.removeChildElement (child, false);

        // The declaration and the root's tags: "<R/>" becomes "<R>" and "</R>".
        const auto fixed = writtenSize (root, documentFormat) + 2 + (size_t) root.getTagName().getNumBytesAsUTF8();
        const auto room = maximumTextBytes - juce::jmin (maximumTextBytes, fixed);
        std::vector<size_t> sizes (children.size(), 0);
        size_t used = 0;
        int elements = 1;

        for (size_t i = 0; i < children.size(); ++i)
        {
            if (kept.count (children[i]) > 0)
            {
                reduceToEntry (*children[i]);
                used += sizes[i] = writtenSize (*children[i], elementFormat);
                ++elements;
            }
        }

        // Only our own entries' values can keep them from fitting: the longest go first.
        while (used > room)
        {
            size_t largest = 0;

            for (size_t i = 0; i < children.size(); ++i)
                if (kept.count (children[i]) > 0 && sizes[i] > sizes[largest])
                    largest = i;

            const auto shortened = shortenToFit (*children[largest], sizes[largest] - juce::jmin (sizes[largest], used - room));

            if (shortened == sizes[largest])
                break;

            used = used - sizes[largest] + shortened;
            sizes[largest] = shortened;
        }

        std::vector<std::unique_ptr<juce::XmlElement>> dropped;

        for (size_t i = 0; i < children.size(); ++i)
        {
            if (kept.count (children[i]) > 0)
                continue;

            const auto shape = shapeOf (*children[i]);
            const auto size = writtenSize (*children[i], elementFormat);

            if (isWithinBounds (shape, 2) && elements + shape.elements <= maximumElements && used + size <= room)
            {
                elements += shape.elements;
                used += size;
            }
            else
            {
                dropped.emplace_back (children[i]);
                children[i] = nullptr;
            }
        }

        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (*child != nullptr)
                root.prependChildElement (*child);
    }
}
