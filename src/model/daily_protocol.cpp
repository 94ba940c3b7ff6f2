#include "model/daily_protocol.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/errors.hpp"
#include "platform/fixed_field.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

namespace {

// A column's last field: a day with the very value of the day before (the
// moisture held outside the season, a constant root depth, the cumulative
// rate after the season, no rain) copies its text instead of writing it
// again, which spares about half of the fields of a year.
// The text is copied from where it was written on an earlier line, not
// kept aside: reading a field back right after writing it in pieces stalls
// the processor.
template <int WIDTH, int DECIMALS>
class ColumnField {
public:
    char* put(char* p, double value) {
        std::uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        if (at_ && b == bits_) {
            std::memcpy(p, at_, WIDTH);
            return p + WIDTH;
        }
        char* const end = putFixedField<WIDTH, DECIMALS>(p, value);
        at_ = end - p == WIDTH ? p : nullptr;  // wider texts are not copied
        bits_ = b;
        return end;
    }
    // The lines written so far are gone (appended, their buffer reused).
    void forget() noexcept { at_ = nullptr; }

private:
    std::uint64_t bits_ = 0;
    const char* at_ = nullptr;
};

}  // namespace

void appendProtocolLines(std::string& out, int YEAR, int NU, int M, const ProtocolSeries& d, double Tbeg) {
    // The year and Tbeg are the same on every line of the year: made once.
    char yearText[MAX_FIXED_CHARS], tbegText[MAX_FIXED_CHARS];
    const auto yearLen = static_cast<std::size_t>(putInt(yearText, YEAR, 4) - yearText);
    const auto tbegLen = static_cast<std::size_t>(putFixed(tbegText, Tbeg, 10, 0) - tbegText);
    // Temperature and its 10-day sum change every day: written directly.
    ColumnField<8, 2> pre, k6, dep, grtemp, cumulative;
    ColumnField<8, 3> moisture;
    ColumnField<6, 2> tr, dl;
    ColumnField<8, 4> gr, sm;
    // Lines are made in a block and appended a block at a time: a call per
    // line costs more than its bytes. A line at its longest (13 fields of
    // MAX_FIXED_CHARS) always fits in what is left of the block.
    constexpr std::ptrdiff_t LONGEST_LINE = 16 * MAX_FIXED_CHARS;
    char block[32 * 1024];
    char* p = block;
    for (int I = 1; I <= M; ++I) {
        if (block + sizeof block - p < LONGEST_LINE) {
            out.append(block, p);
            p = block;
            pre.forget(), k6.forget(), dep.forget(), grtemp.forget(), cumulative.forget();
            moisture.forget(), tr.forget(), dl.forget(), gr.forget(), sm.forget();
        }
        std::memcpy(p, yearText, yearLen);
        p += yearLen;
        const int day = NU + I;
        if (day >= 0 && day < fixed_detail::TABLED_WHOLES) {  // "   1" to " 999"
            std::memcpy(p, fixed_detail::WHOLE_TEXTS[static_cast<std::size_t>(day)].data(), 4);
            p += 4;
        } else {
            p = putInt(p, day, 4);
        }
        *p++ = ' ';
        p = putFixedField<8, 2>(p, d.TEM[I]);
        p = pre.put(p, d.PRE[I]);
        p = moisture.put(p, d.MOISTURE[I]);
        p = k6.put(p, d.K6[I]);
        p = tr.put(p, d.TR[I]);
        p = dep.put(p, d.DEP[I]);
        p = gr.put(p, d.GR_DOUBLE[I]);
        *p++ = ' ';
        p = sm.put(p, d.SM_DOUBLE[I]);
        *p++ = ' ';
        p = grtemp.put(p, d.GRTEMP[I]);
        *p++ = ' ';
        p = dl.put(p, d.DL[I]);
        p = cumulative.put(p, d.CUMULITIVE_RATE[I]);
        p = putFixedField<8, 2>(p, d.TOTAL_TEMP[I]);
        std::memcpy(p, tbegText, tbegLen);
        p += tbegLen;
        *p++ = '\r';
        *p++ = '\n';
    }
    out.append(block, p);
}

namespace {

// The composing buffer of the thread's last protocol, kept for its next: a
// fresh one would cost a page fault every 4 KB of its first use.
thread_local std::string spareBuffer;

}  // namespace

DailyProtocol::DailyProtocol(std::string path, ProtocolMode mode)
    : path_(std::move(path)), mode_(mode), series_(std::make_unique<ProtocolSeries>()) {
    if (mode_ == ProtocolMode::Write) file_ = std::make_unique<StagedFile>(path_);
    if (mode_ != ProtocolMode::Skip) {
        buffer_ = std::move(spareBuffer);
        buffer_.clear();
        buffer_.reserve(PROTOCOL_BLOCK_BYTES + 64 * 1024);  // and a year at its longest
    }
}

DailyProtocol::~DailyProtocol() {
    if (buffer_.capacity() > spareBuffer.capacity()) spareBuffer = std::move(buffer_);
}

ProtocolSeries& DailyProtocol::series() {
#if defined(ARBOLAB_CHECK_INDEX)
    // Checking builds poison the storage: a day read before the model sets
    // it then shows as NaN in results and files instead of going unnoticed.
    for (ARRAY366* column : series_->columns()) column->fill(std::numeric_limits<double>::quiet_NaN());
#endif
    return *series_;
}

void DailyProtocol::writeYear(int GRRT_CHECK, int YEAR, int NU, int M, double Tbeg) {
    switch (mode_) {
        case ProtocolMode::Skip: return;
        case ProtocolMode::Compose:
        case ProtocolMode::Discard: buffer_.clear(); break;
        case ProtocolMode::Write:
            if (GRRT_CHECK == 0) {
                buffer_.clear();
                file_->create({});  // a file that cannot be made stops the run at its first year
                created_ = true;
            }
            if (!created_) throw InputOutputError("Cannot write file \"" + path_ + "\": it was not started");
            break;
    }
    if (GRRT_CHECK == 0) {
        buffer_ += PROTOCOL_HEADER;
        buffer_ += "\r\n";
    }
    appendProtocolLines(buffer_, YEAR, NU, M, *series_, Tbeg);
    if (mode_ == ProtocolMode::Write && buffer_.size() >= PROTOCOL_BLOCK_BYTES) appendBlock();
}

void DailyProtocol::appendBlock() {
    file_->append(buffer_);
    buffer_.clear();
}

void DailyProtocol::commit() {
    if (mode_ != ProtocolMode::Write) return;
    if (!created_) throw InputOutputError("Cannot write file \"" + path_ + "\": no year was simulated");
    appendBlock();
    file_->commit();
    created_ = false;
}

}  // namespace arbolab
