#include "SafeXml.h"

#include <expat.h>

namespace SafeXml
{
    namespace
    {
        bool isAsciiName (const XML_Char* name) noexcept
        {
            for (; *name != 0; ++name)
                if ((unsigned char) *name >= 0x80)
                    return false;

            return true;
        }

        // Follows expat through the text and stops it at the first thing that
        // is not ours, or once the root element has ended.
        class Reader
        {
        public:
            Reader (const char* t) : text (t)
            {
                XML_SetUserData (parser, this);
                XML_SetElementHandler (parser, startElement, endElement);
                XML_SetCharacterDataHandler (parser, characters);
                XML_SetStartCdataSectionHandler (parser, cdataSection);
                XML_SetStartDoctypeDeclHandler (parser, doctype);
                XML_SetEntityDeclHandler (parser, entity);
            }

            ~Reader()   { XML_ParserFree (parser); }

            // The length of the text up to the end of its root element, or 0
            // when the text is refused.
            size_t read (size_t length)
            {
                if (parser == nullptr)
                    return 0;

                XML_Parse (parser, text, (int) length, XML_TRUE);
                return refused ? 0 : rootEnd;
            }

        private:
            // The protocol encoding outweighs any declared in the text: the
            // framework's reader reads UTF-8 only.
            const XML_Parser parser = XML_ParserCreate ("UTF-8");
            const char* const text;
            int depth = 0, elements = 0;
            size_t rootEnd = 0;
            bool refused = false;

            static Reader& of (void* data)   { return *static_cast<Reader*> (data); }

            void refuse()
            {
                refused = true;
                XML_StopParser (parser, XML_FALSE);
            }

            static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
            {
                auto& r = of (data);
                int count = 0;

                for (; attributes[2 * count] != nullptr; ++count)
                    if (count == maximumAttributesPerElement || ! isAsciiName (attributes[2 * count]))
                        return r.refuse();

                if (++r.depth > maximumDepth || ++r.elements > maximumElements || ! isAsciiName (name))
                    r.refuse();
            }

            static void XMLCALL endElement (void* data, const XML_Char*)
            {
                auto& r = of (data);

                if (--r.depth == 0)
                {
                    // Where the root's end tag ends (an empty root's end event
                    // sits at the end of its one tag).
                    r.rootEnd = (size_t) XML_GetCurrentByteIndex (r.parser) + (size_t) XML_GetCurrentByteCount (r.parser);
                    XML_StopParser (r.parser, XML_FALSE);
                }
            }

            // Only white space as it stands: a reference to a space is text too.
            static void XMLCALL characters (void* data, const XML_Char*, int)
            {
                auto& r = of (data);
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

        const auto checked = Reader (text).read (length);

        if (checked == 0)
            return nullptr;

        // The framework's reader gets exactly the text expat has read, which is
        // valid UTF-8 and so copied as it stands.
        return juce::parseXML (juce::String::fromUTF8 (text, (int) checked));
    }
}
