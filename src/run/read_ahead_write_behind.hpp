#pragma once
// The second thread of a run. It reads and parses the climate years ahead
// of the model, and writes the protocol's blocks behind it: the model of a
// year needs neither, and on two cores a run then takes about as long as
// the model and the protocol's lines alone.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/daily_protocol.hpp"
#include "platform/array1.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"

namespace arbolab {

class ReadAheadWriteBehind : public BlockWriter, public ClimateYears {
public:
    // Years BEGYEAR..ENDYEAR: the first from `firstFile`, the others from
    // PATHCLI + AREANAME + year + ".cli". P gives the corrections P[26..29].
    ReadAheadWriteBehind(const GrowthOptions& options, std::string firstFile, std::string PATHCLI,
                         std::string AREANAME, int BEGYEAR, int ENDYEAR, const ARRAY30& P);
    ~ReadAheadWriteBehind() override;  // stops and waits for the thread; blocks not written are dropped
    ReadAheadWriteBehind(const ReadAheadWriteBehind&) = delete;
    ReadAheadWriteBehind& operator=(const ReadAheadWriteBehind&) = delete;

    // Year y once it is read (years are read in order, and taken in order);
    // throws what reading it threw.
    const ClimateYear& take(int y) override;

    void append(StagedFile& file, std::string& block) override;
    void flush() override;

private:
    void run() noexcept;
    // Writes the blocks handed over so far; with `wait`, goes on until the
    // run ends.
    void writeBlocks(bool wait);

    const GrowthOptions options_;
    const std::string firstFile_, PATHCLI_, AREANAME_;
    const int BEGYEAR_;
    const ARRAY30 P_;
    std::vector<ClimateYear> years_;
    std::atomic<int> ready_{0};  // years_[0 .. ready_ - 1] are done
    std::atomic<int> taken_{0};  // and the model has taken that many
    std::atomic<bool> stop_{false};

    std::mutex blockMutex_;
    std::condition_variable blockWake_, blockDone_;
    std::deque<std::string> blocks_;  // handed over, not yet written
    StagedFile* file_ = nullptr;
    bool writing_ = false;
    std::exception_ptr writeError_;

    std::thread thread_;  // last: started once everything above is made
};

}  // namespace arbolab
