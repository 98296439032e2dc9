#include "XmlCharacters.h"

#include <string>

namespace XmlCharacters
{
    namespace
    {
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

        bool holdsOnlyAllowed (const char* bytes, size_t length) noexcept
        {
            const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
            const auto* const end = p + length;

            for (size_t taken = 1; p < end; p += taken)
            {
                taken = 1;

                // Printable ASCII, most of any text of ours, needs no decoding.
                if ((*p < 0x20 || *p >= 0x80) && ! isAllowed (decode (p, end, taken)))
                    return false;
            }

            return true;
        }
    }

    bool isAllowed (juce::uint32 c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
            || (c >= 0x10000 && c <= 0x10ffff);
    }

    bool holdsOnlyAllowed (const juce::String& text) noexcept
    {
        return holdsOnlyAllowed (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String withAllowedCharacters (const juce::String& text)
    {
        return holdsOnlyAllowed (text) ? text : withAllowedCharacters (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String withAllowedCharacters (const char* bytes, size_t length)
    {
        const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
        const auto* const end = p + length;
        std::string result;
        result.reserve ((size_t) (end - p) + 16);

        for (size_t taken; p < end; p += taken)
        {
            if (isAllowed (decode (p, end, taken)))
                result.append (reinterpret_cast<const char*> (p), taken);
            else
                result += replacement;
        }

        return juce::String::fromUTF8 (result.data(), (int) result.size());
    }
}
