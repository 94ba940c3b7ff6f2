#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "test_support.hpp"
#include "platform/text_cursor.hpp"

using namespace arbolab;

TEST(NumberTokens, RealAndIntegerShapes) {
    struct Case {
        const char* token;
        bool real, integer;
        double value;
    };
    const Case cases[] = {
        {"12", true, true, 12},     {"-3.5", true, false, -3.5}, {"+0.25", true, false, 0.25},
        {"1e3", true, false, 1000}, {"2.5E-2", true, false, 0.025}, {".5", true, false, 0.5},
        {"5.", true, false, 5},     {"1.0", true, false, 1},     {"1,5", false, false, 0},
        {"12abc", false, false, 0}, {"nan", false, false, 0},    {"inf", false, false, 0},
        {"1e999", false, false, 0}, {"0x10", false, false, 0},   {"-", false, false, 0},
        {"1e", false, false, 0},    {"99999999999", true, false, 99999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        auto r = parseRealToken(c.token);
        EXPECT_EQ(r.has_value(), c.real);
        if (r) {
            EXPECT_EQ(*r, c.value);
        }
        EXPECT_EQ(parseIntToken(c.token).has_value(), c.integer);
    }
}

TEST(NumberTokens, CursorCrossesLineEndsOfEveryKind) {
    TextCursor c("  7\r\n\r\n 8 rest of line\rnext line\n9\t\x01 10");
    EXPECT_EQ(*c.nextInt("t"), 7);
    EXPECT_EQ(*c.nextInt("t"), 8);
    EXPECT_EQ(c.readLine(), " rest of line");
    EXPECT_EQ(c.readLine(), "next line");
    EXPECT_EQ(*c.nextReal("t"), 9.0);
    EXPECT_EQ(*c.nextReal("t"), 10.0);  // a control character separates like a blank
    EXPECT_FALSE(c.nextReal("t").has_value());
    TextCursor bad("1.0");
    EXPECT_THROW(bad.nextInt("file"), ConversionError);
}

TEST(FixedWriter, WidthDecimalsRoundingAndSign) {
    struct Case {
        double v;
        int width, decimals;
        const char* text;
    };
    const Case cases[] = {
        {-12.3, 8, 2, "  -12.30"},   {0.25, 8, 3, "   0.250"},     {120.6, 10, 0, "       121"},
        {-1234.5, 8, 2, "-1234.50"}, {-12345.6, 8, 2, "-12345.60"}, {-0.001, 8, 2, "   -0.00"},
        {5, 8, 4, "  5.0000"},       {0.125, 8, 2, "    0.12"},     {0.7, 2, 2, "0.70"},
        {2.675, 6, 2, "  2.67"},  // the binary value lies below the half
    };
    for (const Case& c : cases) EXPECT_EQ(fixed(c.v, c.width, c.decimals), c.text) << c.v;
    std::string s;
    appendInt(s, 42, 6);
    appendInt(s, -7, 1);
    EXPECT_EQ(s, "    42-7");
}

TEST(GeneralFormat, FifteenAndFiveDigits) {
    struct Case {
        double v;
        int precision;
        char sep;
        const char* text;
    };
    const Case cases[] = {
        {0.0000034, 15, '.', "3.4E-6"}, {0.00001, 15, '.', "0.00001"}, {0.325, 15, '.', "0.325"},
        {0.1 + 0.2, 15, '.', "0.3"},    {-0.123456, 15, '.', "-0.123456"}, {350, 15, '.', "350"},
        {66.66666666666667, 15, ',', "66,6666666666667"}, {1e15, 15, '.', "1E15"},
        {1.23456, 5, '.', "1.2346"},    {0.9, 5, '.', "0.9"},   {1, 5, '.', "1"},
        {123.0, 5, '.', "123"},          {0, 5, '.', "0"},       {-2.5, 5, ',', "-2,5"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatGeneral(c.v, c.precision, c.sep), c.text) << c.v;
}

TEST(TypedNumbers, FollowTheProgramWideSeparator) {
    EXPECT_EQ(textToReal("56.5", '.'), 56.5);
    EXPECT_EQ(textToReal(" 56,5 ", ','), 56.5);
    EXPECT_THROW(textToReal("56,5", '.'), ConversionError);
    EXPECT_THROW(textToReal("56.5", ','), ConversionError);
    EXPECT_THROW(textToReal("", '.'), ConversionError);
    EXPECT_EQ(textToInt(" 2000"), 2000);
    EXPECT_THROW(textToInt("2000.0"), ConversionError);
}

// The fast fixed-point path must agree with std::to_chars to the byte,
// ties and negative zeros included.
TEST(FixedWriter, AgreesWithToCharsEverywhere) {
    auto reference = [](double v, int d) {
        char buf[512];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
        return std::string(buf, ptr);
    };
    arbolab::test::Lcg rng{12345};
    std::vector<double> values = {0.125, 0.375, 2.5, 3.5, -0.5, -0.0, 0.0, 0.0625, -0.00004,
                                  1e17, 123456789.123456, -2.675, 0.3, 999999.99995};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t x = rng.next();
        double mag = std::ldexp(static_cast<double>(x >> 11), -53) * std::pow(10.0, static_cast<int>(x % 14) - 5);
        values.push_back((x & 1) ? -mag : mag);
        values.push_back(std::round(mag * 1e4) / 1e4 + ((x >> 7) % 2 ? 0.00005 : 0.005));
    }
    for (double v : values)
        for (int d = 0; d <= 4; ++d) ASSERT_EQ(fixed(v, 1, d), reference(v, d)) << v << " " << d;
}

// Short decimals take a path of their own; it must give the very double the
// general reader gives, signs and leading or trailing zeros included.
TEST(NumberTokens, ShortDecimalsReadExactlyAsTheGeneralReader) {
    arbolab::test::Lcg rng{777};
    const char* prefixes[] = {"", "-", "+", "0", "-00"};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t x = rng.next();
        std::string digits = std::to_string(x >> (x % 50 + 14));
        std::string token = std::string(prefixes[x % 5]) + digits;
        const std::size_t point = (x >> 8) % (digits.size() + 2);
        if (point <= digits.size()) token.insert(token.size() - point, ".");
        std::string_view plain(token);
        if (plain.front() == '+') plain.remove_prefix(1);
        double expected = 0;
        std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        const std::optional<double> got = parseRealToken(token);
        ASSERT_TRUE(got.has_value()) << token;
        ASSERT_EQ(std::signbit(*got), std::signbit(expected)) << token;
        ASSERT_EQ(*got, expected) << token;
    }
}
