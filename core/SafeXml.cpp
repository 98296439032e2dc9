#include "SafeXml.h"

#include <algorithm>
#include <cstring>

namespace SafeXml
{
    namespace
    {
        // The reader's white space and name characters, as far as this check
        // accepts them (names are plain ASCII here).
        bool isSpace (char c) noexcept     { return c == ' ' || (c >= '\t' && c <= '\r'); }

        bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        int digitValue (char c, int base) noexcept
        {
            const auto value = c >= '0' && c <= '9' ? c - '0'
                             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                             : base;
            return value < base ? value : -1;
        }

        // Walks the text as the framework's reader does, one level of nesting
        // at a time without recursing, and stops at the first thing that reader
        // would not take safely.
        class Scanner
        {
        public:
            Scanner (const char* text, size_t length) : p (text), end (text + length) {}

            bool readDocument()
            {
                return skipMarkupBetweenElements() && readElements();
            }

        private:
            const char* p;
            const char* const end;

            bool startsWith (const char* prefix) const noexcept
            {
                const auto n = std::strlen (prefix);
                return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
            }

            bool startsWithIgnoringCase (const char* prefix) const noexcept
            {
                const auto n = std::strlen (prefix);

                if ((size_t) (end - p) < n)
                    return false;

                for (size_t i = 0; i < n; ++i)
                    if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (juce::uint8) p[i]) != (juce::juce_wchar) prefix[i])
                        return false;

                return true;
            }

            bool skipPast (const char* terminator) noexcept
            {
                const auto n = std::strlen (terminator);
                const auto* found = std::search (p, end, terminator, terminator + n);

                if (found == end)
                    return false;

                p = found + n;
                return true;
            }

            void skipSpaces() noexcept
            {
                while (p != end && isSpace (*p))
                    ++p;
            }

            // White space, comments and processing instructions (the declaration among them).
            bool skipMarkupBetweenElements() noexcept
            {
                for (;;)
                {
                    skipSpaces();

                    if (startsWith ("<!--"))
                    {
                        p += 4;

                        if (! skipPast ("-->"))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        p += 2;

                        if (! skipPast ("?>"))
                            return false;
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            bool readName() noexcept
            {
                const auto* start = p;

                while (p != end && isNameChar (*p))
                    ++p;

                return p != start;
            }

            // At an '&' in an attribute value.
            bool readReference() noexcept
            {
                ++p;

                for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWithIgnoringCase (named))
                    {
                        p += std::strlen (named);
                        return true;
                    }
                }

                if (p == end || *p != '#')
                    return false;

                ++p;
                const auto hex = p != end && (*p == 'x' || *p == 'X');

                if (hex)
                    ++p;

                const auto base = hex ? 16 : 10;
                const auto maximumDigits = hex ? 6 : 7;
                juce::uint32 code = 0;
                int digits = 0;

                for (; p != end && *p != ';'; ++p)
                {
                    const auto digit = digitValue (*p, base);

                    if (digit < 0 || ++digits > maximumDigits)
                        return false;

                    code = code * (juce::uint32) base + (juce::uint32) digit;
                }

                if (p == end || digits == 0 || code > 0x10ffff)
                    return false;

                ++p;
                return true;
            }

            // At the opening quote of an attribute value.
            bool readQuotedValue() noexcept
            {
                const auto quote = *p++;

                while (p != end && *p != quote)
                {
                    if (*p != '&')
                        ++p;
                    else if (! readReference())
                        return false;
                }

                if (p == end)
                    return false;

                ++p;
                return true;
            }

            // After an element's name: its attributes, up to the end of its
            // start tag. Sets `closed` for an empty element ("/>").
            bool readAttributes (bool& closed) noexcept
            {
                for (;;)
                {
                    skipSpaces();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        closed = true;
                        return true;
                    }

                    if (startsWith (">"))
                    {
                        ++p;
                        closed = false;
                        return true;
                    }

                    if (! readName())
                        return false;

                    skipSpaces();

                    if (! startsWith ("="))
                        return false;

                    ++p;
                    skipSpaces();

                    if (! (startsWith ("\"") || startsWith ("'")) || ! readQuotedValue())
                        return false;
                }
            }

            // From the root element's '<' to the end of the root element.
            bool readElements() noexcept
            {
                int depth = 0;

                for (;;)
                {
                    if (! startsWith ("<"))
                        return false;

                    if (startsWith ("</"))
                    {
                        if (depth == 0)
                            return false;

                        p += 2;

                        if (! skipPast (">"))
                            return false;

                        --depth;
                    }
                    else
                    {
                        ++p;

                        if (! readName() || ++depth > maximumDepth)
                            return false;

                        bool closed = false;

                        if (! readAttributes (closed))
                            return false;

                        if (closed)
                            --depth;
                    }

                    if (depth == 0)
                        return true;

                    if (! skipMarkupBetweenElements())
                        return false;
                }
            }
        };
    }

    namespace
    {
        // The reader keeps every attribute it reads, also one given twice; a
        // reader of the element takes the first and a value tree made from it
        // the last, so the two would not read the same.
        bool hasRepeatedAttribute (const juce::XmlElement& element)
        {
            for (int i = 1; i < element.getNumAttributes(); ++i)
                for (int j = 0; j < i; ++j)
                    if (element.getAttributeName (i) == element.getAttributeName (j))
                        return true;

            for (auto* child : element.getChildIterator())
                if (hasRepeatedAttribute (*child))
                    return true;

            return false;
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t length)
    {
        if (text == nullptr || length == 0 || length > (size_t) std::numeric_limits<int>::max()
             || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return nullptr;

        // The reader works on the framework's own copy of the text, which
        // re-encodes every character: the check reads that copy, so that a
        // character written in more bytes than it needs is seen as the reader
        // sees it.
        const auto copy = juce::String::fromUTF8 (text, (int) length);

        if (! Scanner (copy.toRawUTF8(), copy.getNumBytesAsUTF8()).readDocument())
            return nullptr;

        auto element = juce::parseXML (copy);

        if (element == nullptr || hasRepeatedAttribute (*element))
            return nullptr;

        return element;
    }
}
