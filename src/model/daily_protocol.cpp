#include "model/daily_protocol.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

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

// Appends the year's lines, after the header for the first year.
void composeYear(std::string& out, int GRRT_CHECK, int YEAR, int NU, int M, const ProtocolSeries& days,
                 double Tbeg) {
    if (GRRT_CHECK == 0) {
        out += PROTOCOL_HEADER;
        out += "\r\n";
    }
    appendProtocolLines(out, YEAR, NU, M, days, Tbeg);
}

}  // namespace

// One year for the writer: the series the model computed into, or their
// lines when the caller composed them itself.
struct YearCopy {
    int GRRT_CHECK = 0, YEAR = 0, NU = 0, M = 0;
    double Tbeg = 0;
    bool composed = false;
    std::string text;  // the lines, when composed
    ProtocolSeries series;
};

class DailyProtocol::Writer {
public:
    // The file is created here, on the caller's thread, so a file that
    // cannot be made stops the run at its first year; only later write
    // errors arrive through push() or finish().
    Writer(const std::string& path, bool toFile) : file_(path, Replaced::KeepForReuse), toFile_(toFile) {
        if (toFile_) file_.create({});
        thread_ = std::thread([this] { run(); });
    }

    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();  // before file_ goes: an unfinished file is discarded
    }

    // Years handed over and not yet composed by the worker. When it falls
    // behind the model, the caller composes years itself: on two cores both
    // then finish together instead of the caller waiting for the backlog.
    bool behind() const noexcept { return waiting_.load(std::memory_order_relaxed) > BEHIND_YEARS; }

    void push(std::unique_ptr<YearCopy> year) {
        {
            std::lock_guard lock(mutex_);
            if (error_) std::rethrow_exception(error_);
            if (!year->composed) waiting_.fetch_add(1, std::memory_order_relaxed);
            queue_.push_back(std::move(year));
            // Years go over in batches: every wake-up of the worker costs a
            // system call and a scheduling delay.
            if (queue_.size() < BATCH) return;
        }
        wake_.notify_all();
    }

    // A spent copy for the next year, so a run allocates only a few.
    std::unique_ptr<YearCopy> spare() {
        std::lock_guard lock(mutex_);
        if (spares_.empty()) return std::make_unique<YearCopy>();
        std::unique_ptr<YearCopy> y = std::move(spares_.back());
        spares_.pop_back();
        return y;
    }

    void finish() {
        std::unique_lock lock(mutex_);
        // The later half of the years still waiting is composed here while
        // the worker does the earlier half: the caller would only wait.
        std::vector<std::unique_ptr<YearCopy>> tail;
        for (std::size_t n = queue_.size() / 2; n > 0; --n) {
            tail.push_back(std::move(queue_.back()));
            queue_.pop_back();
        }
        finishing_ = true;
        wake_.notify_all();
        lock.unlock();
        std::string tailText;
        for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
            const YearCopy& year = **it;
            if (year.composed) tailText += year.text;
            else composeYear(tailText, year.GRRT_CHECK, year.YEAR, year.NU, year.M, year.series, year.Tbeg);
        }
        lock.lock();
        done_.wait(lock, [this] { return (queue_.empty() && !busy_) || error_; });
        if (error_) std::rethrow_exception(error_);
        if (!toFile_) return;
        file_.append(pending_);
        pending_.clear();
        file_.append(tailText);
        file_.commit();
    }

private:
    void run() {
        std::deque<std::unique_ptr<YearCopy>> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] {
                    return stopping_ || queue_.size() >= BATCH || (finishing_ && !queue_.empty());
                });
                // Stopping before finish() means the run failed: the rest is
                // not wanted. After an error nothing more is written.
                if (stopping_ || error_) return;
                batch.swap(queue_);
                busy_ = true;
            }
            try {
                for (const std::unique_ptr<YearCopy>& year : batch) {
                    if (year->composed) {
                        pending_ += year->text;
                    } else {
                        composeYear(pending_, year->GRRT_CHECK, year->YEAR, year->NU, year->M, year->series, year->Tbeg);
                        waiting_.fetch_sub(1, std::memory_order_relaxed);
                    }
                    // Few large writes: each system call costs, the bytes hardly.
                    if (pending_.size() >= FLUSH_BYTES || !toFile_) {
                        if (toFile_) file_.append(pending_);
                        pending_.clear();
                    }
                }
            } catch (...) {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
                for (std::unique_ptr<YearCopy>& year : batch) spares_.push_back(std::move(year));
                batch.clear();
            }
            done_.notify_all();
        }
    }

    static constexpr std::size_t FLUSH_BYTES = 1 << 20;
    static constexpr std::size_t BATCH = 8;
    static constexpr int BEHIND_YEARS = 12;
    std::atomic<int> waiting_{0};
    StagedFile file_;
    bool toFile_;
    std::string pending_;  // the worker's, and finish()'s once the worker is idle
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::unique_ptr<YearCopy>> queue_;
    std::vector<std::unique_ptr<YearCopy>> spares_;
    std::exception_ptr error_;
    bool busy_ = false, stopping_ = false, finishing_ = false;
    std::thread thread_;
};

DailyProtocol::DailyProtocol(std::string path, ProtocolMode mode) : path_(std::move(path)), mode_(mode) {
    if (mode_ == ProtocolMode::Compose) buffer_.reserve(64 * 1024);
}

DailyProtocol::~DailyProtocol() = default;

ProtocolSeries& DailyProtocol::series() {
    if (!next_) next_ = writer_ ? writer_->spare() : std::make_unique<YearCopy>();
#if defined(ARBOLAB_CHECK_INDEX)
    // Checking builds poison the storage: a day read before the model sets
    // it then shows as NaN in results and files instead of going unnoticed.
    for (ARRAY366* column : next_->series.columns()) column->fill(std::numeric_limits<double>::quiet_NaN());
#endif
    return next_->series;
}

void DailyProtocol::writeYear(int GRRT_CHECK, int YEAR, int NU, int M, double Tbeg) {
    if (!next_) throw InputOutputError("Cannot write file \"" + path_ + "\": no series to write");
    switch (mode_) {
        case ProtocolMode::Skip: return;
        case ProtocolMode::Compose:
            buffer_.clear();
            composeYear(buffer_, GRRT_CHECK, YEAR, NU, M, next_->series, Tbeg);
            return;
        case ProtocolMode::Write:
        case ProtocolMode::Discard: break;
    }
    if (GRRT_CHECK == 0 || !writer_) {
        writer_.reset();
        writer_ = std::make_unique<Writer>(path_, mode_ == ProtocolMode::Write);
    }
    // The storage goes over to the writer; the model reads it on until it
    // asks for the next one, which the writer never changes meanwhile.
    std::unique_ptr<YearCopy> y = std::move(next_);
    y->composed = writer_->behind();
    if (y->composed) {
        y->text.clear();
        composeYear(y->text, GRRT_CHECK, YEAR, NU, M, y->series, Tbeg);
    } else {
        y->GRRT_CHECK = GRRT_CHECK;
        y->YEAR = YEAR;
        y->NU = NU;
        y->M = M;
        y->Tbeg = Tbeg;
    }
    writer_->push(std::move(y));
}

void DailyProtocol::commit() {
    if (mode_ != ProtocolMode::Write && mode_ != ProtocolMode::Discard) return;
    if (!writer_) throw InputOutputError("Cannot write file \"" + path_ + "\": no year was simulated");
    writer_->finish();
}

}  // namespace arbolab
