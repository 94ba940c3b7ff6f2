#pragma once
// The climate years of a run, read and parsed on a thread of their own
// ahead of the model: the model of one year and the reading of the next
// share no data, and on two cores a run then takes about as long as its
// longer half.
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/array1.hpp"
#include "run/growth.hpp"

namespace arbolab {

struct ClimateYear {
    bool found = false;  // false: no climate file, the year is skipped
    int M = 0, NU = 0, LEAP_YEAR = 0;
    // As reading the year left them: days a shorter year does not reach
    // keep the values of the years before, from 0 at the start of the run.
    ARRAY366 TEM, PRE;
    std::exception_ptr error;  // reading or parsing failed
};

class ClimateAhead {
public:
    // Years BEGYEAR..ENDYEAR: the first from `firstFile`, the others from
    // PATHCLI + AREANAME + year + ".cli". P gives the corrections P[26..29].
    ClimateAhead(const GrowthOptions& options, std::string firstFile, std::string PATHCLI,
                 std::string AREANAME, int BEGYEAR, int ENDYEAR, const ARRAY30& P);
    ~ClimateAhead();  // stops reading and waits for the thread
    ClimateAhead(const ClimateAhead&) = delete;
    ClimateAhead& operator=(const ClimateAhead&) = delete;

    // The file name of year y.
    std::string fileOf(int y) const;
    // Year y once it is read (years are read in order); throws what reading
    // it threw.
    const ClimateYear& take(int y);

private:
    void run() noexcept;

    const GrowthOptions options_;
    const std::string firstFile_, PATHCLI_, AREANAME_;
    const int BEGYEAR_;
    const ARRAY30 P_;
    std::vector<ClimateYear> years_;
    std::atomic<int> ready_{0};  // years_[0 .. ready_ - 1] are done
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace arbolab
