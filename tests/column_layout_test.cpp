#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "io/climate_file.hpp"
#include "io/column_layout.hpp"

using namespace arbolab;

namespace {

struct Random {
    std::uint64_t x;
    std::uint64_t operator()(std::uint64_t n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return (x >> 33) % n;
    }
};

// The values bit for bit, or the error, of reading the day columns.
std::string readOutcome(const std::string& text, bool plainLines) {
    ARRAY366 P, T;
    try {
        readDayColumns(text, "s2000.cli", 366, P, T, plainLines);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    std::string out;
    for (int d = 1; d <= 366; ++d)
        out += std::to_string(std::signbit(P[d])) + std::to_string(P[d]) + "/" +
               std::to_string(std::signbit(T[d])) + std::to_string(T[d]) + " ";
    return out;
}

std::string rightAligned(const std::string& text, int width) {
    return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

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
    // the last number, a line longer than 32 bytes.
    for (const std::string& line : {std::string("          1 1 1951 10 -88\r\n"), std::string("1 1 1951 10 -88 x\r\n"),
                                   std::string(" 1 1   1951       10       -88   \r\n")}) {
        TokenEnds e;
        int k = 0;
        for (std::size_t i = 0; i < line.size() && k < 5; ++i)
            if (line[i] != ' ' && (line[i + 1] == ' ' || line[i + 1] == '\r')) e.at[k++] = static_cast<int>(i + 1);
        ColumnLayout l;
        l.learn(line.data(), e, static_cast<int>(line.size()));
        const std::string again = std::string(8, ' ') + line + line + std::string(40, ' ');
        double p = 0, t = 0;
        EXPECT_EQ(l.read(again.data() + 8, again.data() + again.size(), p, t), nullptr) << line;
    }
}

// Texts of one column layout each, as programs write them, with rare lines
// one step off it: a number too wide for its field, a sign, a point, a tab,
// an odd byte, a byte more or less, another line end, a sixth number. Both
// ways must read the same values and fail with the same error.
TEST(ColumnLayout, ReadsWhatTheTokenReaderReads) {
    Random next{2024};
    const char odd[] = {'+', '.', '\t', 'x', '\0', '-', '0', ' ', 'e', '\r', '\n', '\x7f', '\xe2'};
    int compared = 0, errors = 0;
    for (int text = 0; text < 400; ++text) {
        int width[5];
        for (int& w : width) w = 1 + static_cast<int>(next(9));  // now and then wider than eight
        width[3] = std::max(width[3], 2), width[4] = std::max(width[4], 2);
        const bool lf = next(4) == 0;
        const int oddEvery = 10 + static_cast<int>(next(200));
        std::string s;
        for (int d = 1; d <= 366; ++d) {
            const std::string values[5] = {std::to_string(d % 31 + 1), std::to_string(d / 31 + 1), "2000",
                                           next(20) == 0 ? "-9999" : std::to_string(next(400)),
                                           std::to_string(static_cast<int>(next(900)) - 450)};
            std::string line;
            for (int k = 0; k < 5; ++k) {
                // Mostly a blank to spare before the number, as the layout has it.
                const int w = std::max(width[k], static_cast<int>(values[k].size()) + (k > 0 && next(30) ? 1 : 0));
                line += rightAligned(values[k], w);
            }
            line += lf ? "\n" : "\r\n";
            if (next(static_cast<std::uint64_t>(oddEvery)) == 0) {
                const std::size_t at = next(line.size());
                switch (next(4)) {
                    case 0: line[at] = odd[next(std::size(odd))]; break;
                    case 1: line.insert(at, 1, odd[next(std::size(odd))]); break;
                    case 2: line.erase(at, 1); break;
                    default: line.insert(line.size() - (lf ? 1 : 2), " 7"); break;
                }
            }
            s += line;
        }
        if (text % 7 == 0) s.resize(next(s.size()));
        const std::string direct = readOutcome(s, true);
        ASSERT_EQ(direct, readOutcome(s, false)) << "text " << text;
        ++compared;
        errors += direct.rfind("error", 0) == 0 ? 1 : 0;
    }
    // Lines one step from the layout, each among lines that keep it.
    const char* nearLayout[] = {"-  4 2000    12   -88\r\n", " 3  4 2000    12  --88\r\n", " 3  4 2000    12  - 88\r\n",
                                " 3  4 2000   -12-  88\r\n", " 3  4 2000    1 2   -88\r\n", " 3  4 2000  1 12   -88\r\n",
                                " 3  4 200012   -88\r\n", " 3  4 2000    12   -88 \r\n", " 3  4 2000    12   -8-\r\n",
                                " 3  4 2000    12   +88\r\n", " 3  4 2000    12   -8.\r\n", " 3  4 2000    12    -0\r\n",
                                " 3  4 2000    12   -88\n\n", " 3  4 2000    12\t  -88\r\n", " 3  4 2000 12345   -88\r\n"};
    for (const char* line : nearLayout) {
        for (int at : {1, 100, 365}) {
            std::string s;
            for (int l = 0; l < 366; ++l) s += l == at ? std::string(line) : " 3  4 2000    12   -88\r\n";
            ASSERT_EQ(readOutcome(s, true), readOutcome(s, false)) << line << " at " << at;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 400 + 3 * static_cast<int>(std::size(nearLayout)));
    EXPECT_GT(errors, 30);   // odd lines that are errors were reached
    EXPECT_LT(errors, 370);  // and so were whole readable texts
}
