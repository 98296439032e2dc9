#include "XmlReader.h"
#include "XmlCharacters.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace XmlReader
{
    namespace
    {
        // Whether a name that expat has read (so an XML name) is ASCII.
        bool isAscii (const char* name) noexcept
        {
            if (name == nullptr || *name == 0)
                return false;

            for (; *name != 0; ++name)
                if ((unsigned char) *name >= 0x80)
                    return false;

            return true;
        }

        // Whether a reference to the character is one we replace with U+FFFD
        // before expat reads the text: the framework's writer wrote such
        // references, and expat refuses them. They are the characters XML
        // does not allow: controls other than tab, line feed and carriage
        // return, surrogates, U+FFFE and U+FFFF (not U+0000, which no text of
        // ours can hold).
        bool isReferenceWeReplace (juce::uint32 c) noexcept
        {
            return c != 0 && ! XmlCharacters::isAllowed (c) && c <= 0x10ffff;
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
        // that isReferenceWeReplace() names written as U+FFFD itself, and tells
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

                if (q > digits && q < end && *q == ';' && ! tooLarge && isReferenceWeReplace (value))
                {
                    if (! any)
                        replaced.reserve (length);

                    replaced.append (copiedUpTo, p);
                    replaced += XmlCharacters::replacement;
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

            // The attribute names met so far, a few of them: our entries all
            // name the same two, and each new identifier is looked up in the
            // framework's shared pool, under its lock.
            std::vector<std::pair<std::string, juce::Identifier>> names;

            const juce::Identifier& identifierOf (const char* name)
            {
                for (const auto& [known, identifier] : names)
                    if (known == name)
                        return identifier;

                if (names.size() == 8)
                    names.pop_back();

                names.emplace (names.begin(), name, juce::Identifier (juce::String (juce::CharPointer_UTF8 (name))));
                return names.front().second;
            }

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

                if ((int) r.open.size() == maximumDepth || ++r.elements > maximumElements || ! isAscii (name))
                    return r.refuse();

                auto element = std::make_unique<juce::XmlElement> (juce::String (juce::CharPointer_UTF8 (name)));

                for (int i = 0; attributes[2 * i] != nullptr; ++i)
                {
                    if (i == maximumAttributesPerElement || ! isAscii (attributes[2 * i]))
                        return r.refuse();

                    // expat has refused a name given twice, and hands over the value decoded.
                    element->setAttribute (r.identifierOf (attributes[2 * i]), juce::String (juce::CharPointer_UTF8 (attributes[2 * i + 1])));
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
}
