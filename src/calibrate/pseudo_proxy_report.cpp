// The study for a terminal; in the core, beside the calibration's own summary.
#include <cmath>
#include <vector>

#include "calibrate/pseudo_proxy.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

std::string pseudoProxyHeadlines(const PseudoProxyStudy& s) {
    std::string out;
    out += "pseudo-proxy study: " + std::to_string(s.cases.size()) + " cases" + (s.stopped ? " (stopped: the cases finished)" : "") +
           ", noise r " + fixed(s.noiseR, 0, 2) + " (" + s.noiseRFrom + "), " + fixed(s.seconds, 0, 1) + " s\n";
    // Stopped before a case finished, or no case with an r: no figures to give.
    if (s.cases.empty()) return out + "no case finished: no figures\n";
    if (s.withoutR == static_cast<int>(s.cases.size()))
        return out + "no case has an r over the verification years (the truth's or the start's index is constant there): no figures\n";
    if (s.withoutR)
        out += std::to_string(s.withoutR) + (s.withoutR == 1 ? " case" : " cases") + " left out of the means: the truth's or the start's index is constant over the verification years\n";
    out += "mean verification r: start " + fixed(s.meanStartR, 0, 3) + ", truth " + fixed(s.meanTruthR, 0, 3) + ", fitted " +
           fixed(s.meanFittedR, 0, 3) + "\n";
    out += "share of the attainable gain (start to truth): " +
           (std::isfinite(s.shareOfGain) ? fixed(100 * s.shareOfGain, 0, 0) + " %"
                                          : std::string("undefined: the truths verify no better than the start")) + "\n";
    out += "fits more than 0.05 below the start: " + std::to_string(s.belowStart) + " of " + std::to_string(s.cases.size()) +
           " (the truth itself: " + std::to_string(s.truthBelowStart) + ")" +
           "; starting set kept: " + std::to_string(s.keptStart) +
           (s.notConverged ? "; posterior not converged (R-hat 1.1 or above): " + std::to_string(s.notConverged) : std::string()) + "\n";
    out += "mean |expected - verification r|: " + (std::isfinite(s.meanEstimateError) ? fixed(s.meanEstimateError, 0, 3) : std::string("not computed (no cross-validation: --folds 0, or too small a --budget)")) +
           " (the least any estimate misses by, told the truth and the noise's law: " + fixed(s.estimateFloor, 0, 3) + ")\n";
    return out;
}

bool pinnedDown(const PseudoProxyParameter& p) { return p.movedInTruth > 0 && 2 * p.recovered >= p.movedInTruth; }

namespace {

// `head` and the items, on lines of at most 120 characters where the items
// allow: a window shows them whole.
std::string listed(const std::string& head, const std::vector<std::string>& items) {
    std::string out = head;
    std::size_t column = head.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        if (i > 0 && column + 1 + item.size() > 120) out += "\n  ", column = 2;
        else out += " ", ++column;
        out += item, column += item.size();
    }
    return out + "\n";
}

}  // namespace

std::string pseudoProxyPinnedDown(const PseudoProxyStudy& s) {
    if (s.cases.empty()) return {};  // nothing was tried
    std::vector<std::string> yes, no, untried;
    for (const PseudoProxyParameter& p : s.parameters) {
        if (p.movedInTruth == 0) untried.push_back(p.key);
        else if (pinnedDown(p)) yes.push_back(p.key);
        else no.push_back(p.key + " (" + std::to_string(p.recovered) + " of " + std::to_string(p.movedInTruth) + ")");
    }
    std::string out = listed("what this site's data can pin down (recovered in at least half the cases whose truth moved it):",
                             yes.empty() ? std::vector<std::string>{"none"} : yes);
    if (!no.empty()) out += listed("not pinned down (recovered of moved):", no);
    if (!untried.empty()) out += listed("not moved by any truth, so not tried:", untried);
    return out;
}

std::string pseudoProxySummary(const PseudoProxyStudy& s) {
    auto r3 = [](double v) { return std::isfinite(v) ? fixed(v, 6, 3) : std::string("     -"); };
    std::string out = pseudoProxyHeadlines(s) + pseudoProxyPinnedDown(s);
    {
        // Beside the answer's: what the posterior's mean index verifies at, over the cases that have one.
        int n = 0;
        double predictive = 0, answer = 0;
        for (const PseudoProxyCase& c : s.cases)
            if (std::isfinite(c.predictiveR) && std::isfinite(c.startR) && std::isfinite(c.truthR))
                ++n, predictive += c.predictiveR, answer += c.fittedR;
        if (n)
            out += "posterior-predictive mean: mean verification r " + fixed(predictive / n, 0, 3) + " against the answer's " +
                   fixed(answer / n, 0, 3) + " (" + std::to_string(n) + " cases)\n";
    }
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
               (std::isfinite(c.predictiveR) ? "  predictive mean " + fixed(c.predictiveR, 0, 3) : std::string()) +
               (std::isfinite(c.rHat) ? "  R-hat " + fixed(c.rHat, 0, 2)
                : c.rHat > 0          ? std::string("  R-hat not reached")
                                      : std::string()) +
               "\n";
    }
    return out;
}

}  // namespace arbolab
