#pragma once
// The daily protocol: one line per simulated day for every year of a run.
// The first year creates it, later years append; it appears under its name
// only when the run commits it, so a failed run leaves the previous file.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/array1.hpp"
#include "platform/file_io.hpp"

namespace arbolab {

inline constexpr const char* PROTOCOL_HEADER =
    "year   t    Tem     Prec    sm      f(pre) tran   Dep     Gr     Grw         GrT   Solar"
    "   Cumul  Total_temp  Tbeg";

// The day series of one year as the protocol prints them, in line order:
// the storage the protocol hands out, so the model computes into it and the
// lines are made from it without a copy.
struct ProtocolSeries {
    ARRAY366 TEM, PRE, MOISTURE, K6, TR, DEP, GR_DOUBLE, SM_DOUBLE, GRTEMP, DL, CUMULITIVE_RATE, TOTAL_TEMP;
    std::array<ARRAY366*, 12> columns() {
        return {&TEM, &PRE, &MOISTURE, &K6, &TR, &DEP, &GR_DOUBLE, &SM_DOUBLE, &GRTEMP, &DL, &CUMULITIVE_RATE, &TOTAL_TEMP};
    }
};

// The protocol's columns kept in memory over a whole run, day after day at
// full precision: what a run gives a caller that reads no files.
struct ProtocolColumns {
    std::vector<int> year, day;
    std::array<std::vector<double>, 12> series;  // in ProtocolSeries::columns() order
    std::vector<double> Tbeg;
    void append(int YEAR, int NU, int M, ProtocolSeries& days, double yearTbeg);
};

// Appends the lines of days 1..M, CR LF ended.
void appendProtocolLines(std::string& out, int YEAR, int NU, int M, const ProtocolSeries& days, double Tbeg);

// Write: the file, composed and written on the caller's thread. Compose:
// composed and kept as lastYear() (checks). Skip: nothing is made (runs in
// memory, which write no files).
enum class ProtocolMode { Write, Compose, Skip };

// The lines are composed into a block of this size and written whenever it
// is full: few system calls, each costs more than its bytes, and a small
// block reused run after run, which costs no fresh memory.
inline constexpr std::size_t PROTOCOL_BLOCK_BYTES = 64 * 1024;

// Each year's lines are made right after the model computed the year, while
// its series are still in the processor's cache, and written in blocks.
class DailyProtocol {
public:
    explicit DailyProtocol(std::string path, ProtocolMode mode = ProtocolMode::Write);
    ~DailyProtocol();
    DailyProtocol(const DailyProtocol&) = delete;
    DailyProtocol& operator=(const DailyProtocol&) = delete;

    const std::string& path() const noexcept { return path_; }
    // The storage for the next year's series. Reused from year to year: a
    // day the model does not set holds a value of an earlier year.
    ProtocolSeries& series();
    // Writes days 1..M of series() (GRRT_CHECK = 0 starts the file anew with
    // its header; otherwise appends). InputOutputError when the file cannot
    // be made or written.
    void writeYear(int GRRT_CHECK, int YEAR, int NU, int M, double Tbeg);
    // Writes what is left and puts the file in place.
    void commit();
    // Where given, every year written is also appended here, in any mode.
    void keep(ProtocolColumns* into) noexcept { kept_ = into; }
    // Write mode: where given, the file's text is also appended here.
    void keepText(std::string* into) noexcept { keptText_ = into; }
    // Compose mode: the lines of the last year, header included for the first.
    const std::string& lastYear() const noexcept { return lastYear_; }

private:
    // Hands the block's text up to `end` on (written, kept or dropped by
    // the mode); returns the block's start.
    char* drain(char* end);

    std::string path_;
    ProtocolMode mode_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    std::string lastYear_;  // Compose mode
    std::unique_ptr<ProtocolSeries> series_;
    std::unique_ptr<StagedFile> file_;  // Write mode
    bool created_ = false;
    ProtocolColumns* kept_ = nullptr;
    std::string* keptText_ = nullptr;
};

}  // namespace arbolab
