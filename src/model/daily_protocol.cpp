#include "model/daily_protocol.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <limits>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

namespace {

// A line at its longest: 13 fields of MAX_FIXED_CHARS and its separators.
constexpr std::ptrdiff_t LONGEST_LINE = 16 * MAX_FIXED_CHARS;

// The field just written at `field`..`end`, after a field with no blank of
// its own between them: a value that fills its width, or is wider, gets one
// blank before it, so every line keeps its columns for a reader that splits
// at blanks. A field that starts with a blank is left as it is, so a line
// whose values all leave room keeps its fixed positions byte for byte.
char* separated(char* field, char* end) {
    if (*field == ' ') return end;
    std::memmove(field + 1, field, static_cast<std::size_t>(end - field));
    *field = ' ';
    return end + 1;
}

// Composes the lines of days 1..M from `p` on, within begin..end; when less
// than a line's room is left, hands begin..p to `full` and goes on at begin.
// Returns where the lines end.
template <class Full>
char* composeLines(char* const begin, char* p, char* const end, int YEAR, int NU, int M, const ProtocolSeries& d,
                   double Tbeg, Full&& full) {
    // The year and Tbeg are the same on every line of the year: made once.
    char yearText[MAX_FIXED_CHARS], tbegText[MAX_FIXED_CHARS];
    const auto yearLen = static_cast<std::size_t>(putInt(yearText, YEAR, 4) - yearText);
    const auto tbegLen = static_cast<std::size_t>(putFixed(tbegText, Tbeg, 10, 0) - tbegText);
    for (int I = 1; I <= M; ++I) {
        if (end - p < LONGEST_LINE) {
            full(begin, p);
            p = begin;
        }
        std::memcpy(p, yearText, yearLen);
        p += yearLen;
        p = putInt(p, NU + I, 4);
        *p++ = ' ';
        p = putFixedField<8, 2>(p, d.TEM[I]);
        p = separated(p, putFixedField<8, 2>(p, d.PRE[I]));
        p = separated(p, putFixedField<8, 3>(p, d.MOISTURE[I]));
        p = separated(p, putFixedField<8, 2>(p, d.K6[I]));
        p = separated(p, putFixedField<6, 2>(p, d.TR[I]));
        p = separated(p, putFixedField<8, 2>(p, d.DEP[I]));
        p = separated(p, putFixedField<8, 4>(p, d.GR_DOUBLE[I]));
        *p++ = ' ';
        p = putFixedField<8, 4>(p, d.SM_DOUBLE[I]);
        *p++ = ' ';
        p = putFixedField<8, 2>(p, d.GRTEMP[I]);
        *p++ = ' ';
        p = putFixedField<6, 2>(p, d.DL[I]);
        p = separated(p, putFixedField<8, 2>(p, d.CUMULITIVE_RATE[I]));
        p = separated(p, putFixedField<8, 2>(p, d.TOTAL_TEMP[I]));
        p = separated(p, std::copy_n(tbegText, tbegLen, p));
        *p++ = '\r';
        *p++ = '\n';
    }
    return p;
}

// The block of the thread's last protocol, kept for its next: a fresh one
// would cost a page fault every 4 KB of its first use.
thread_local std::unique_ptr<char[]> spareBlock;

}  // namespace

void appendProtocolLines(std::string& out, int YEAR, int NU, int M, const ProtocolSeries& d, double Tbeg) {
    char block[32 * 1024];
    auto append = [&](const char* from, const char* to) { out.append(from, to); };
    append(block, composeLines(block, block, block + sizeof block, YEAR, NU, M, d, Tbeg, append));
}

DailyProtocol::DailyProtocol(std::string path, ProtocolMode mode)
    : path_(std::move(path)), mode_(mode), series_(std::make_unique<ProtocolSeries>()) {
    if (mode_ == ProtocolMode::Write) file_ = std::make_unique<StagedFile>(path_);
    if (mode_ != ProtocolMode::Skip) block_ = spareBlock ? std::move(spareBlock) : std::make_unique_for_overwrite<char[]>(PROTOCOL_BLOCK_BYTES);
}

DailyProtocol::~DailyProtocol() {
    if (block_) spareBlock = std::move(block_);
}

ProtocolSeries& DailyProtocol::series() {
#if defined(ARBOLAB_CHECK_INDEX)
    // Checking builds poison the storage: a day read before the model sets
    // it then shows as NaN in results and files instead of going unnoticed.
    for (ARRAY366* column : series_->columns()) column->fill(std::numeric_limits<double>::quiet_NaN());
#endif
    return *series_;
}

void ProtocolColumns::append(int YEAR, int NU, int M, ProtocolSeries& days, double yearTbeg) {
    const std::array<ARRAY366*, 12> columns = days.columns();
    for (int I = 1; I <= M; ++I) {
        year.push_back(YEAR);
        day.push_back(NU + I);
        for (std::size_t c = 0; c < columns.size(); ++c) series[c].push_back((*columns[c])[I]);
        Tbeg.push_back(yearTbeg);
    }
}

void DailyProtocol::writeYear(int GRRT_CHECK, int YEAR, int NU, int M, double Tbeg) {
    if (kept_) kept_->append(YEAR, NU, M, *series_, Tbeg);
    switch (mode_) {
        case ProtocolMode::Skip: return;
        case ProtocolMode::Compose:
            lastYear_.clear();
            used_ = 0;
            break;
        case ProtocolMode::Write:
            if (GRRT_CHECK == 0) {
                used_ = 0;
                file_->create({});  // a file that cannot be made stops the run at its first year
                created_ = true;
            }
            if (!created_) throw InputOutputError("Cannot write file \"" + path_ + "\": it was not started");
            break;
    }
    char* const begin = block_.get();
    char* p = begin + used_;
    if (GRRT_CHECK == 0) {
        const std::string_view header = PROTOCOL_HEADER;
        if (static_cast<std::size_t>(begin + PROTOCOL_BLOCK_BYTES - p) < header.size() + 2) p = drain(p);
        p = std::copy(header.begin(), header.end(), p);
        *p++ = '\r';
        *p++ = '\n';
    }
    p = composeLines(begin, p, begin + PROTOCOL_BLOCK_BYTES, YEAR, NU, M, *series_, Tbeg,
                     [&](const char*, char* full) { drain(full); });
    used_ = static_cast<std::size_t>(p - begin);
    if (mode_ == ProtocolMode::Compose) used_ = static_cast<std::size_t>(drain(p) - begin);
}

char* DailyProtocol::drain(char* end) {
    const std::string_view text(block_.get(), static_cast<std::size_t>(end - block_.get()));
    if (mode_ == ProtocolMode::Write) file_->append(text);
    if (mode_ == ProtocolMode::Write && keptText_) keptText_->append(text);
    if (mode_ == ProtocolMode::Compose) lastYear_ += text;
    return block_.get();
}

void DailyProtocol::commit() {
    if (mode_ != ProtocolMode::Write) return;
    if (!created_) throw InputOutputError("Cannot write file \"" + path_ + "\": no year was simulated");
    used_ = static_cast<std::size_t>(drain(block_.get() + used_) - block_.get());
    file_->commit();
    created_ = false;
}

}  // namespace arbolab
