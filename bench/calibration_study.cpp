// The calibration procedures measured on development sites: for each fit
// (a site list from tools/dev_sites.py), the starting set's r, and per
// procedure its cross-validated r over the calibration years, the r of its
// fit on all calibration years and that fit's r over the verification
// years. A tool for choosing the default, not a test.
//   arbolab_calibration_study FITS.csv PARAMETERS METHOD[:penalty|alpha]... [--folds K] [--threads T] [--only NAME]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/cross_validation.hpp"
#include "calibrate/skill.hpp"

using namespace arbolab;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FITS.csv PARAMETERS METHOD... [--folds K] [--threads T] [--only NAME] [--budget B]\n", argv[0]);
        return 2;
    }
    const std::string list = argv[1], parameters = argv[2];
    const std::string dir = list.substr(0, list.rfind('/') + 1);
    std::vector<std::string> methods;
    int folds = 5, threads = 2;
    long budget = 24000;
    std::string only;
    for (int a = 3; a < argc; ++a) {
        const std::string s = argv[a];
        if (s == "--folds") folds = std::stoi(argv[++a]);
        else if (s == "--threads") threads = std::stoi(argv[++a]);
        else if (s == "--only") only = argv[++a];
        else if (s == "--budget") budget = std::stol(argv[++a]);
        else methods.push_back(s);
    }
    std::ifstream in(list);
    std::string line;
    std::getline(in, line);
    std::printf("%-14s %-14s %6s %6s | %6s %6s %6s %6s %3s %6s\n", "fit", "method", "st_cal", "st_ver", "cv", "cal", "ver", "st_cv", "k", "secs");
    while (std::getline(in, line)) {
        std::vector<std::string> c;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) c.push_back(cell);
        if (!only.empty() && c[0].find(only) == std::string::npos) continue;
        SiteOptions options;
        options.firstYear = std::stoi(c[4]);
        const PreparedSite site = prepareSite({parameters, dir + c[1], dir + c[2], c[3], c[5]}, options);
        const auto cal = parseYearRange(c[6]), ver = parseYearRange(c[7]);
        CalibrationSettings settings;
        for (const TrackBarRule& rule : TRACKBAR_RULES)
            if (rule.key != "P7" && rule.key != "P8" && rule.key != "P9") settings.freeKeys.emplace_back(rule.key);
        const Objective o(site, settings);
        CandidateRuns runs(o, threads);
        const YearMask calMask = o.mask(cal->first, cal->last), verMask = o.mask(ver->first, ver->last);
        const Simulated start = runs.run(o.startPositions());
        ProcedureSettings startSettings;
        startSettings.method = "start";
        const CrossValidation startCrossValidation = crossValidate(startSettings, runs, calMask, folds);
        const double startCv = startCrossValidation.r;
        const int calYears = static_cast<int>(std::count(calMask.begin(), calMask.end(), 1));
        for (const std::string& m : methods) {
            ProcedureSettings s;
            s.budget = budget;
            const std::size_t colon = m.find(':');
            s.method = m.substr(0, colon);
            // METHOD:WEIGHT[:PERBAR], or forward:ALPHA
            if (colon != std::string::npos) {
                const std::string rest = m.substr(colon + 1);
                const std::size_t second = rest.find(':');
                (s.method == "forward" ? s.alpha : s.penalty) = std::stod(rest.substr(0, second));
                if (second != std::string::npos) s.perBar = std::stod(rest.substr(second + 1));
            }
            const auto t0 = std::chrono::steady_clock::now();
            const CrossValidation cv = crossValidate(s, runs, calMask, folds);
            const ProcedureResult fitted = runProcedure(s, runs, calMask);
            const Simulated best = runs.run(fitted.best.positions);
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double rx = correlationOver(cv.predicted, startCrossValidation.predicted, calMask);
            const double p = upperNormalP(dependentCorrelationZ(cv.r, startCv, rx, calYears));
            std::string keys;
            for (std::size_t f : fitted.freed) keys += (keys.empty() ? "" : ",") + std::string(o.free()[f]->key);
            std::printf("%-14s %-14s %6.3f %6.3f | %6.3f %6.3f %6.3f %6.3f %3zu %6.1f %6.3f %s\n", c[0].c_str(), m.c_str(), o.r(start, calMask),
                        o.r(start, verMask), cv.r, o.r(best, calMask), o.r(best, verMask), startCv, fitted.freed.size(), secs, p, keys.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
