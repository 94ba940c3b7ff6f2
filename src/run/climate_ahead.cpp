#include "run/climate_ahead.hpp"

#include "io/climate_file.hpp"
#include "platform/file_io.hpp"

namespace arbolab {

ClimateAhead::ClimateAhead(const GrowthOptions& options, std::string firstFile, std::string PATHCLI,
                           std::string AREANAME, int BEGYEAR, int ENDYEAR, const ARRAY30& P)
    : options_(options),
      firstFile_(std::move(firstFile)),
      PATHCLI_(std::move(PATHCLI)),
      AREANAME_(std::move(AREANAME)),
      BEGYEAR_(BEGYEAR),
      P_(P),
      years_(static_cast<std::size_t>(ENDYEAR - BEGYEAR + 1)) {
    thread_ = std::thread([this] { run(); });
}

ClimateAhead::~ClimateAhead() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

std::string ClimateAhead::fileOf(int y) const {
    return y == BEGYEAR_ ? firstFile_ : PATHCLI_ + AREANAME_ + std::to_string(y) + ".cli";
}

const ClimateYear& ClimateAhead::take(int y) {
    const int index = y - BEGYEAR_;
    for (int done = ready_.load(std::memory_order_acquire); done <= index;
         done = ready_.load(std::memory_order_acquire))
        ready_.wait(done, std::memory_order_acquire);
    const ClimateYear& year = years_[static_cast<std::size_t>(index)];
    if (year.error) std::rethrow_exception(year.error);
    return year;
}

void ClimateAhead::run() noexcept {
    ARRAY366 TEM, PRE;  // carried from year to year, as one reader would leave them
    std::string buffer;  // reused from year to year
    for (std::size_t i = 0; i < years_.size() && !stop_.load(std::memory_order_relaxed); ++i) {
        ClimateYear& year = years_[i];
        try {
            const std::string CLIMFILE = fileOf(BEGYEAR_ + static_cast<int>(i));
            std::string_view text;
            if (options_.climate) {
                const auto it = options_.climate->find(CLIMFILE);
                year.found = it != options_.climate->end();
                if (year.found) text = it->second;
            } else {
                year.found = readFileIfPresent(CLIMFILE, buffer);  // one open: the check is the reading
                text = buffer;
            }
            if (year.found) {
                parseClimate(text, CLIMFILE, P_, TEM, PRE, year.M, year.NU, year.LEAP_YEAR);
                year.TEM = TEM;
                year.PRE = PRE;
            }
        } catch (...) {
            year.error = std::current_exception();
        }
        ready_.store(static_cast<int>(i) + 1, std::memory_order_release);
        ready_.notify_one();
        if (year.error) return;  // the run stops at this year
    }
}

}  // namespace arbolab
