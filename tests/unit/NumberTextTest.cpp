/*
 * Checks NumberText's two readers against a table of texts: readFinite must accept a text only
 * when all of it, apart from surrounding spaces, is one finite decimal number, and readLeading
 * takes the number at the start of a text and reports how many characters it used. Further tests
 * feed it very long digit runs, and run it under a locale whose decimal separator is a comma,
 * where the results must stay the same.
 */
#include <gtest/gtest.h>

#include "core/NumberText.h"
#include "TestSupport.h"

namespace
{
    struct NumberCase
    {
        const char* text;
        bool finite;              // readFinite gives a value
        double value;             // the value of the whole text, or of its leading number
        bool leading;             // readLeading gives a value
        int length;               // characters the leading number took
    };

    // Lengths count leading spaces: "  -12.25 " is 2 spaces plus 6 characters, 8 in all, and the
    // trailing space is left. An exponent marker with no digits is not taken, so "1e" reads 1 over
    // one character, and "0x10" stops after its 0. Out-of-range values are refused by both
    // readers, but an underflow such as 1e-400 reads as 0. value is 0 where neither reader gives
    // one.
    const NumberCase numberCases[] = {
        { "1.5",                   true,  1.5,     true,  3 },
        { "  -12.25 ",             true,  -12.25,  true,  8 },
        { "+3",                    true,  3.0,     true,  2 },
        { ".5",                    true,  0.5,     true,  2 },
        { "1e3",                   true,  1000.0,  true,  3 },
        { "12K",                   false, 12.0,    true,  2 },
        { "3.5 dB",                false, 3.5,     true,  3 },
        { "1e",                    false, 1.0,     true,  1 },
        { "1,5",                   false, 1.0,     true,  1 },
        { "",                      false, 0.0,     false, 0 },
        { "   ",                   false, 0.0,     false, 0 },
        { "K",                     false, 0.0,     false, 0 },
        { "-",                     false, 0.0,     false, 0 },
        { "+-3",                   false, 0.0,     false, 0 },
        { ".",                     false, 0.0,     false, 0 },
        { "nan",                   false, 0.0,     false, 0 },
        { "-inf",                  false, 0.0,     false, 0 },
        { "0x10",                  false, 0.0,     true,  1 },
        { "1e9999999999",          false, 0.0,     false, 0 },
        { "-1e400",                false, 0.0,     false, 0 },
        { "1e-400",                true,  0.0,     true,  6 },
    };

    class NumberTextCases : public ::testing::TestWithParam<NumberCase> {};
}

TEST_P (NumberTextCases, ReadsOnlyPlainFiniteDecimals)
{
    const auto& c = GetParam();
    const juce::String text (c.text);

    const auto whole = NumberText::readFinite (text);
    // ASSERT rather than EXPECT, so a missing optional is never dereferenced below.
    ASSERT_EQ (whole.has_value(), c.finite);

    if (c.finite)
    {
        EXPECT_DOUBLE_EQ (*whole, c.value);
    }

    const auto leading = NumberText::readLeading (text);
    ASSERT_EQ (leading.has_value(), c.leading);

    if (c.leading)
    {
        EXPECT_DOUBLE_EQ (leading->value, c.value);
        EXPECT_EQ (leading->length, c.length);
    }
}

INSTANTIATE_TEST_SUITE_P (Texts, NumberTextCases, ::testing::ValuesIn (numberCases));

TEST (NumberText, ReadsLongDigitRunsWithoutOverflow)
{
    // Thousands of digits and long exponents: the framework's own reader
    // overflows a signed int on these.
    const auto digits = juce::String::repeatedString ("9", 5000);
    // Five thousand nines lie far above the largest finite double, so no finite value exists for
    // the text.
    EXPECT_FALSE (NumberText::readFinite (digits).has_value());
    EXPECT_FALSE (NumberText::readFinite ("1e" + juce::String::repeatedString ("9", 40)).has_value());

    // With 4000 zeros before the 1 the value is below the smallest double, so, as with 1e-400, it
    // reads as exactly 0 and is accepted.
    const auto small = NumberText::readFinite ("0." + juce::String::repeatedString ("0", 4000) + "1");
    ASSERT_TRUE (small.has_value());
    EXPECT_EQ (*small, 0.0);

    // A 301-digit integer still parses, since 1e300 lies within double range.
    const auto exact = NumberText::readFinite ("1" + juce::String::repeatedString ("0", 300));
    ASSERT_TRUE (exact.has_value());
    EXPECT_DOUBLE_EQ (*exact, 1e300);
}

TEST (NumberText, ReadsTheSameUnderADecimalCommaLocale)
{
    TestSupport::DecimalCommaLocale locale;
    // The test fails rather than passing silently when no such locale is installed.
    ASSERT_FALSE (locale.name.empty()) << "no locale with a decimal comma is installed";

    EXPECT_EQ (NumberText::readFinite ("2.75"), std::optional<double> (2.75));
    // The comma stays refused: reading does not follow the process locale.
    EXPECT_FALSE (NumberText::readFinite ("2,75").has_value());
}
