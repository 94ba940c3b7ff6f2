// The study for a terminal; in the core, beside the calibration's own summary.
#include <cmath>

#include "calibrate/pseudo_proxy.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

std::string pseudoProxySummary(const PseudoProxyStudy& s) {
    auto r3 = [](double v) { return std::isfinite(v) ? fixed(v, 6, 3) : std::string("     -"); };
    std::string out;
    out += "pseudo-proxy study: " + std::to_string(s.cases.size()) + " cases" + (s.stopped ? " (stopped: the cases finished)" : "") +
           ", noise r " + fixed(s.noiseR, 0, 2) + " (" + s.noiseRFrom + "), " + fixed(s.seconds, 0, 1) + " s\n";
    if (s.withoutR)
        out += std::to_string(s.withoutR) + " cases left out of the means: the truth's or the start's index is constant over the verification years\n";
    out += "mean verification r: start " + fixed(s.meanStartR, 0, 3) + ", truth " + fixed(s.meanTruthR, 0, 3) + ", fitted " +
           fixed(s.meanFittedR, 0, 3) + "\n";
    out += "share of the attainable gain (start to truth): " +
           (std::isfinite(s.shareOfGain) ? fixed(100 * s.shareOfGain, 0, 0) + " %"
                                          : std::string("undefined: the truths verify no better than the start")) + "\n";
    out += "fits more than 0.05 below the start: " + std::to_string(s.belowStart) + " of " + std::to_string(s.cases.size()) +
           " (the truth itself: " + std::to_string(s.truthBelowStart) + ")" +
           "; starting set kept: " + std::to_string(s.keptStart) +
           (s.notConverged ? "; posterior not converged (R-hat 1.1 or above): " + std::to_string(s.notConverged) : std::string()) + "\n";
    out += "mean |expected - verification r|: " + (std::isfinite(s.meanEstimateError) ? fixed(s.meanEstimateError, 0, 3) : std::string("not computed (--folds 0)")) +
           " (the truth's own |calibration r - verification r|: " + fixed(s.estimateFloor, 0, 3) + ")\n";
    out += "parameter  moved  recovered  moved wrongly\n";
    for (const PseudoProxyParameter& p : s.parameters)
        out += p.key + std::string(p.key.size() < 9 ? 9 - p.key.size() : 1, ' ') + fixed(p.movedInTruth, 6, 0) + "  " +
               fixed(p.recovered, 9, 0) + "  " + fixed(p.movedWrongly, 13, 0) + "\n";
    out += "case  truth moved              calibration  start  truth fitted expected\n";
    for (const PseudoProxyCase& c : s.cases) {
        std::string keys;
        for (const std::string& k : c.movedKeys) keys += (keys.empty() ? "" : ",") + k;
        if (keys.size() < 22) keys += std::string(22 - keys.size(), ' ');
        out += fixed(c.truth + 1, 4, 0) + "  " + keys + " " + yearRangeText(c.calibration) + " " + r3(c.startR) + " " + r3(c.truthR) +
               " " + r3(c.fittedR) + " " + r3(c.expectedR) + (c.keptStart ? "  (start kept)" : "") +
               (std::isfinite(c.rHat) ? "  R-hat " + fixed(c.rHat, 0, 2) : std::string()) + "\n";
    }
    return out;
}

}  // namespace arbolab
