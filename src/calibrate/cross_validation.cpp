#include "calibrate/cross_validation.hpp"

#include <cstdint>
#include <limits>

#include "calibrate/skill.hpp"

namespace arbolab {

std::vector<YearMask> foldsOf(const YearMask& calibration, int folds) {
    std::vector<std::size_t> years;
    for (std::size_t i = 0; i < calibration.size(); ++i)
        if (calibration[i]) years.push_back(i);
    std::vector<YearMask> out;
    for (int f = 0; f < folds; ++f) {
        YearMask m(calibration.size(), 0);
        const std::size_t from = years.size() * static_cast<std::size_t>(f) / static_cast<std::size_t>(folds);
        const std::size_t to = years.size() * static_cast<std::size_t>(f + 1) / static_cast<std::size_t>(folds);
        for (std::size_t k = from; k < to; ++k) m[years[k]] = 1;
        out.push_back(std::move(m));
    }
    return out;
}

CrossValidation crossValidate(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& calibration, int folds,
                              const std::function<void(int)>& foldStarted, const std::function<void(const Fitting&)>& afterBatch) {
    const Objective& o = runs.objective();
    const std::vector<double> chronology = o.chronologySeries();
    CrossValidation cv;
    cv.predicted.assign(chronology.size(), std::numeric_limits<double>::quiet_NaN());
    int f = 0;
    for (const YearMask& held : foldsOf(calibration, folds)) {
        if (foldStarted) foldStarted(f);
        YearMask train = calibration;
        for (std::size_t i = 0; i < train.size(); ++i)
            if (held[i]) train[i] = 0;
        ProcedureSettings s = settings;
        s.seed = settings.seed + static_cast<std::uint64_t>(++f);
        ProcedureResult fitted = runProcedure(s, runs, train, afterBatch);
        const std::vector<double> prediction = standardized(o.series(runs.run(fitted.best.positions)), train);
        for (std::size_t i = 0; i < held.size(); ++i)
            if (held[i]) cv.predicted[i] = prediction[i];
        cv.folds.push_back(std::move(fitted));
    }
    cv.r = correlationOver(cv.predicted, chronology, calibration);
    return cv;
}

}  // namespace arbolab
