#include "calibrate/site_run.hpp"

#include "io/climate_file.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "plots/statistics.hpp"

namespace arbolab {

void checkOutputs(const SiteRunRequest& r) {
    // A fit of minutes is not lost to a folder that cannot be written.
    if (r.writeFiles) checkWritableFolder(resultDirectoryOf(r.inputs.parameters, r.resultDirectory));
    for (const std::string& folder : r.outputFolders) checkWritableFolder(folder);
    for (const std::string& file : r.outputFiles) checkWritableFile(file);
}

SiteRun runSite(const SiteRunRequest& r, RunState& st, CalibrateFunction calibrate, const std::atomic<bool>* stop,
                const std::function<void(const CalibrationProgress&)>& progress) {
    checkOutputs(r);
    SiteRun out{prepareSite(r.inputs, r.options, r.given), {}, {}, {}, {}, {}};
    if (r.chooseSeries && out.site.chronologyNames.size() > 1 && r.options.chronologySeries.empty())
        if (const std::optional<std::string> chosen = r.chooseSeries(out.site)) {
            SiteOptions options = r.options;
            options.chronologySeries = *chosen;
            out.site = prepareSite(r.inputs, options, r.given);
        }
    if (!r.moreChronologies.empty()) {
        // The run's period, as it will take it: said before any work.
        const int first = climateFileYear(out.site.inputs.climate);
        const int last = textToInt(out.site.inputs.endYear);
        for (const std::string& path : r.moreChronologies) {
            out.site.otherChronologies.push_back(loadOtherChronology(path, r.options));
            checkOverlap(out.site.otherChronologies.back(), first, last);
        }
    }
    if (r.prepared) r.prepared(out.site);
    applyTunedValues(st, r.settings.tuned);
    if (r.calibrate) {
        if (progress)
            for (const std::string& note : r.notes) {
                CalibrationProgress said;
                said.note = note;
                progress(said);
            }
        out.calibration = calibrate(out.site, r.settings, stop, progress);
        out.calibration->notes.insert(out.calibration->notes.begin(), r.notes.begin(), r.notes.end());
        applyTunedValues(st, out.calibration->bestTuned);
        if (!out.calibration->bestClimate.empty()) {  // the fitted climate: the run's and the saved file's
            ParameterSet set = out.site.parameterSet();
            for (const auto& [key, value] : out.calibration->bestClimate) set.P[key == "P27" ? 27 : 28] = value;
            out.site.givenParameters = set;
        }
    }
    st.K1 = r.settings.soilMelting ? 1 : 0;
    st.MEAN_RATES = r.settings.meanRates ? 1 : 0;
    MissingDaysByYear missing;
    GrowthOptions options = out.site.options(missing);
    options.writeFiles = r.writeFiles;
    options.resultDirectory = r.resultDirectory;
    options.keepTexts = r.keepTexts;
    options.table = &out.table;
    if (r.keepDays) options.days = &out.days;
    out.run = calculationRun(st, out.site.inputs, options);
    out.site.takeGapsFromRun(missing, st.BEGYEAR, st.ENDYEAR);
    // The figures alone: the colour comparison with the run before (OLD_COEF,
    // OLD_SYNCH) stays for the plots that may be drawn next.
    st.C_COEF = pearson(st.NUM, st.GR_MIDDLE, st.GR_INI);
    st.SYNCH = synchronicityPercent(st.NUM, st.GR_MIDDLE, st.GR_INI);
    if (!out.site.otherChronologies.empty()) {
        out.chronologies.push_back({out.site.typed.chronology, out.site.chronologySeries, st.C_COEF, st.SYNCH});
        for (const OtherChronology& c : out.site.otherChronologies) {
            const std::vector<double> aligned = alignedChronology(c, st.YEARS_ARRAY, st.NUM);
            REAL100 y;
            for (int i = 1; i <= st.NUM; ++i) y[i] = aligned[static_cast<std::size_t>(i)];
            out.chronologies.push_back({c.path, c.series, pearson(st.NUM, st.GR_MIDDLE, y),
                                        synchronicityPercent(st.NUM, st.GR_MIDDLE, y)});
        }
    }
    return out;
}

}  // namespace arbolab
