#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "io/column_layout.hpp"
#include "test_support.hpp"

using namespace arbolab;
using arbolab::test::rightAligned;

namespace {

struct Random {
    std::uint64_t x;
    std::uint64_t operator()(std::uint64_t n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return (x >> 33) % n;
    }
};

}  // namespace

// The byte classes of the fast path against the one-by-one reference, over
// windows of every byte value.
TEST(ColumnLayout, ByteClassesAgreeWithTheReference) {
    Random next{7};
    for (int round = 0; round < 2000; ++round) {
        char window[32];
        const char* common = " -0123456789\r\n+.\t/:,";
        for (char& c : window)
            c = round % 2 ? static_cast<char>(next(256)) : common[next(std::char_traits<char>::length(common))];
        const ByteClasses fast = classifyBytes(window), reference = classifyBytesOneByOne(window);
        ASSERT_EQ(fast.digits, reference.digits) << round;
        ASSERT_EQ(fast.blanks, reference.blanks) << round;
        ASSERT_EQ(fast.minus, reference.minus) << round;
    }
}

// A file of one layout is read at known places after its first line: the
// layout path takes every line but the first and the last, with the values
// of the token reader, signs and the minus zero included.
TEST(ColumnLayout, TakesTheLinesThatKeepTheLayout) {
    std::string text;
    const char* temps[] = {"-88", "0", "-0", "1234567", "7", "-123456"};
    for (int d = 1; d <= 40; ++d)
        text += rightAligned(std::to_string(d % 31 + 1), 2) + rightAligned("1", 3) + rightAligned("1951", 5) +
                rightAligned(std::to_string(d * 37 % 500), 6) + rightAligned(temps[d % 6], 8) + "\r\n";
    TokenEnds ends;
    ends.at[0] = 2, ends.at[1] = 5, ends.at[2] = 10, ends.at[3] = 16, ends.at[4] = 24;
    ColumnLayout layout;
    layout.learn(text.data(), ends, 26);
    const char* const end = text.data() + text.size();
    int taken = 0;
    for (const char* line = text.data() + 26; line;) {
        double p = 1, t = 1;
        const char* next = layout.read(line, end, p, t);
        if (!next) break;
        const int d = 2 + taken++;
        EXPECT_EQ(p, d * 37 % 500);
        const std::string expected = temps[d % 6];
        EXPECT_EQ(t, std::stod(expected)) << d;
        EXPECT_EQ(std::signbit(t), expected[0] == '-') << d;
        line = next;
    }
    EXPECT_EQ(taken, 38);  // the last line has fewer than 32 bytes left: the general way

    // Layouts that are not learned: a field wider than eight, a rest after
    // the last number that does not start with a blank, fields reaching
    // past 32 bytes.
    for (const std::string& line : {std::string("          1 1 1951 10 -88\r\n"), std::string("1 1 1951 10 -88x\r\n"),
                                   std::string("       1       1    1951      10     -88\r\n")}) {
        TokenEnds e;
        int k = 0;
        for (std::size_t i = 0; i < line.size() && k < 5; ++i)
            if (line[i] != ' ' && (line[i + 1] == ' ' || line[i + 1] == '\r' || line[i + 1] == 'x'))
                e.at[k++] = static_cast<int>(i + 1);
        ColumnLayout l;
        l.learn(line.data(), e, static_cast<int>(line.size()));
        const std::string again = std::string(8, ' ') + line + line + std::string(40, ' ');
        double p = 0, t = 0;
        EXPECT_EQ(l.read(again.data() + 8, again.data() + again.size(), p, t), nullptr) << line;
    }
}

// Text after the temperature, which the format allows, keeps a line on the
// layout path: remarks of any length after a blank or a tab, with LF or
// CR LF, each line read with its values and the next found after its end.
TEST(ColumnLayout, TakesLinesWithARemarkAfterTheTemperature) {
    const char* remarks[] = {"  checked", "\tstation moved", " x", "", "   a much longer remark than the 32 bytes"};
    for (const char* lineEnd : {"\n", "\r\n"}) {
        std::string text(8, ' ');
        for (int d = 1; d <= 20; ++d)
            text += rightAligned(std::to_string(d), 2) + rightAligned("1", 3) + rightAligned("1951", 5) +
                    rightAligned(std::to_string(d * 3), 6) + rightAligned(std::to_string(-d * 11), 6) + remarks[d % 5] +
                    lineEnd;
        text += std::string(40, ' ');
        TokenEnds ends;
        ends.at[0] = 2, ends.at[1] = 5, ends.at[2] = 10, ends.at[3] = 16, ends.at[4] = 22;
        const char* line = text.data() + 8;
        ColumnLayout layout;
        layout.learn(line, ends, static_cast<int>(std::string_view(line).find('\n') + 1));
        const char* const end = text.data() + text.size();
        for (int d = 1; d <= 20; ++d) {
            double p = 0, t = 0;
            const char* next = layout.read(line, end, p, t);
            ASSERT_NE(next, nullptr) << d << lineEnd;
            EXPECT_EQ(p, d * 3);
            EXPECT_EQ(t, -d * 11);
            EXPECT_EQ(next[-1], '\n');
            line = next;
        }
    }
}
