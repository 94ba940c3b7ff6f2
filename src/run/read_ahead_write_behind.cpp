#include "run/read_ahead_write_behind.hpp"

#include "io/climate_file.hpp"
#include "platform/file_io.hpp"

namespace arbolab {
namespace {

// Writing a block takes as long as reading several years; the thread does
// it in the middle of the reading only when this far ahead of the model.
constexpr int YEARS_AHEAD_TO_WRITE = 8;

}  // namespace

ReadAheadWriteBehind::ReadAheadWriteBehind(const GrowthOptions& options, std::string firstFile,
                                           std::string PATHCLI, std::string AREANAME, int BEGYEAR,
                                           int ENDYEAR, const ARRAY30& P)
    : options_(options),
      firstFile_(std::move(firstFile)),
      PATHCLI_(std::move(PATHCLI)),
      AREANAME_(std::move(AREANAME)),
      BEGYEAR_(BEGYEAR),
      P_(P),
      years_(static_cast<std::size_t>(ENDYEAR - BEGYEAR + 1)),
      thread_([this] { run(); }) {}

ReadAheadWriteBehind::~ReadAheadWriteBehind() {
    {
        std::lock_guard lock(blockMutex_);
        stop_.store(true, std::memory_order_relaxed);
    }
    blockWake_.notify_all();
    thread_.join();
}

const ClimateYear& ReadAheadWriteBehind::take(int y) {
    const int index = y - BEGYEAR_;
    for (int done = ready_.load(std::memory_order_acquire); done <= index;
         done = ready_.load(std::memory_order_acquire))
        ready_.wait(done, std::memory_order_acquire);
    taken_.store(index + 1, std::memory_order_relaxed);
    const ClimateYear& year = years_[static_cast<std::size_t>(index)];
    if (year.error) std::rethrow_exception(year.error);
    return year;
}

void ReadAheadWriteBehind::append(StagedFile& file, std::string& block) {
    {
        std::lock_guard lock(blockMutex_);
        if (writeError_) std::rethrow_exception(writeError_);
        file_ = &file;
        blocks_.push_back(std::move(block));
    }
    blockWake_.notify_one();
    block = takeProtocolBlock();
}

void ReadAheadWriteBehind::flush() {
    std::unique_lock lock(blockMutex_);
    blockDone_.wait(lock, [this] { return (blocks_.empty() && !writing_) || writeError_; });
    if (writeError_) std::rethrow_exception(writeError_);
}

void ReadAheadWriteBehind::writeBlocks(bool wait) {
    std::unique_lock lock(blockMutex_);
    for (;;) {
        if (wait) blockWake_.wait(lock, [this] { return !blocks_.empty() || stop_.load(std::memory_order_relaxed); });
        if (blocks_.empty() || stop_.load(std::memory_order_relaxed) || writeError_) return;
        std::string block = std::move(blocks_.front());
        blocks_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            file_->append(block);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        if (error) {
            writeError_ = error;  // the run fails at its next block or at its end
            blocks_.clear();
        }
        returnProtocolBlock(std::move(block));
        blockDone_.notify_all();
    }
}

void ReadAheadWriteBehind::run() noexcept {
    ARRAY366 TEM, PRE;  // carried from year to year, as one reader would leave them
    std::string buffer;  // reused from year to year
    for (std::size_t i = 0; i < years_.size() && !stop_.load(std::memory_order_relaxed); ++i) {
        ClimateYear& year = years_[i];
        const int y = BEGYEAR_ + static_cast<int>(i);
        readClimateYear(options_, y, climateFileOf(y, BEGYEAR_, firstFile_, PATHCLI_, AREANAME_), P_, TEM, PRE, buffer, year);
        ready_.store(static_cast<int>(i) + 1, std::memory_order_release);
        ready_.notify_one();
        if (year.error) break;  // the model stops at this year
        if (static_cast<int>(i) + 1 - taken_.load(std::memory_order_relaxed) >= YEARS_AHEAD_TO_WRITE)
            writeBlocks(false);
    }
    writeBlocks(true);  // until the run ends
}

}  // namespace arbolab
