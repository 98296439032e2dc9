#include "NumberText.h"

#include <charconv>
#include <algorithm>
#include <cmath>

namespace NumberText
{
    namespace
    {
        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        }

        bool isDigit (char c) noexcept
        {
            return c >= '0' && c <= '9';
        }

        // For a number the reader found out of range: whether it is too small
        // (rather than too large) for a double, from its decimal exponent.
        bool isTooSmall (const char* p, const char* end) noexcept
        {
            long long exponent = 0;
            auto seenNonZero = false;

            for (; p != end && isDigit (*p); ++p)
                if (seenNonZero || *p != '0')
                {
                    seenNonZero = true;
                    exponent = std::min (exponent + 1, 1000000LL);
                }

            if (p != end && *p == '.')
                for (++p; p != end && isDigit (*p); ++p)
                {
                    if (seenNonZero)
                        continue;

                    if (*p != '0')
                        seenNonZero = true;
                    else
                        exponent = std::max (exponent - 1, -1000000LL);
                }

            if (p != end && (*p == 'e' || *p == 'E'))
            {
                ++p;
                const auto negative = p != end && *p == '-';

                if (p != end && (*p == '-' || *p == '+'))
                    ++p;

                long long stated = 0;

                for (; p != end && isDigit (*p); ++p)
                    stated = std::min (stated * 10 + (*p - '0'), 1000000000LL);

                exponent += negative ? -stated : stated;
            }

            return exponent < 0;
        }
    }

    std::optional<Leading> readLeading (const juce::String& text)
    {
        // UTF-8 bytes: a number is plain ASCII, so bytes and characters agree up to its end.
        const auto* const begin = text.toRawUTF8();
        const auto* const end = begin + text.getNumBytesAsUTF8();
        auto* p = begin;

        while (p != end && isSpace (*p))
            ++p;

        auto negative = false;

        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';

        // Only plain decimal forms: "inf", "nan" and hexadecimal are not numbers here.
        if (p == end || ! (isDigit (*p) || (*p == '.' && p + 1 != end && isDigit (p[1]))))
            return std::nullopt;

        double value = 0.0;
        const auto result = std::from_chars (p, end, value, std::chars_format::general);

        // Too small to hold reads as zero; too large is not a finite number.
        if (result.ec == std::errc::result_out_of_range && isTooSmall (p, result.ptr))
            value = 0.0;
        else if (result.ec != std::errc() || ! std::isfinite (value))
            return std::nullopt;

        return Leading { negative ? -value : value, (int) (result.ptr - begin) };
    }

    std::optional<double> readFinite (const juce::String& text)
    {
        const auto leading = readLeading (text);

        if (! leading.has_value())
            return std::nullopt;

        const auto* const rest = text.toRawUTF8() + leading->length;

        for (auto* p = rest; *p != 0; ++p)
            if (! isSpace (*p))
                return std::nullopt;

        return leading->value;
    }
}
