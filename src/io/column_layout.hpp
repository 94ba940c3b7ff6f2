#pragma once
// Reading day lines at known places. Climate files written by a program
// repeat one column layout on every line: each number right-aligned in a
// field of fixed width with blanks before it. Once a line has been read the
// general way, the lines after it that keep its layout exactly are read
// without searching: the classes of all their bytes at once, then the two
// numbers that matter eight bytes at a time.
#include <cstdint>

namespace arbolab {

// Bit i set when byte i of a 32-byte window is a digit, a blank, a minus.
struct ByteClasses {
    std::uint32_t digits = 0, blanks = 0, minus = 0;
};
ByteClasses classifyBytes(const char* bytes32) noexcept;
ByteClasses classifyBytesOneByOne(const char* bytes32) noexcept;  // the reference

// Where a line's five numbers end, as offsets from the line start.
struct TokenEnds {
    int at[5] = {};
};

class ColumnLayout {
public:
    // The layout of a line the general way read; `length` includes its line
    // end. Only whole numbers in fields of one to eight bytes, blanks before
    // them, within the first 32 bytes, then the line end or a blank (and a
    // remark up to the line end) make a layout; any other line leaves none.
    void learn(const char* line, const TokenEnds& ends, int length) noexcept;

    // Reads the line at `line` when it keeps the layout: precipitation and
    // temperature as the token reader reads them, and the start of the next
    // line. nullptr for any other line, which then goes the general way.
    // At least eight bytes of the same buffer must come before `line`.
    const char* read(const char* line, const char* end, double& prec, double& temp) const noexcept;

private:
    std::uint32_t inLine_ = 0;       // bits of the five fields
    std::uint32_t runEnds_ = 0;      // the last byte of each field: a digit
    std::uint32_t separated_ = 0;    // the first byte of fields 2..5: a blank
    int fieldEnd_[5] = {};
    bool valid_ = false;
};

}  // namespace arbolab
