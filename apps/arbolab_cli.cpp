// arbolab-cli: the calculation without windows, for scripts, batch work and
// checks; and the generator of the synthetic sample site.
#include <CLI/CLI.hpp>

#ifdef ARBOLAB_FIGURES
#include <QGuiApplication>

#include "plots/figures.hpp"
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/system_locale.hpp"
#include "plots/statistics.hpp"
#include "run/commands.hpp"
#include "run/growth.hpp"
#include "run/run_state.hpp"
#include "run/sample_generator.hpp"
#include "run/tunables.hpp"

namespace {

using namespace arbolab;

struct RunArgs {
    std::string parameters, climate, chronology, latitude, endYear, saveParameters, plots;
    bool soilMelting = false, meanRates = false;
    std::vector<std::string> tuned;
};

// KEY=VALUE sets a tuned value and its mark, as moving a trackbar does.
void applyTuned(RunState& st, const std::string& item) {
    std::size_t eq = item.find('=');
    const Tunable* t = eq == std::string::npos ? nullptr : findTunable(item.substr(0, eq));
    if (!t) throw CLI::ValidationError("--tuned", "expected KEY=VALUE with KEY one of P1 P2 P3 P4 P5 P7 P8 P9 P10 P11 P13 P14 P15 P16 P17 P18 P19 P21 P22 PC1 P31, got \"" + item + "\"");
    std::optional<double> v = parseRealToken(item.substr(eq + 1));
    if (!v) throw CLI::ValidationError("--tuned", "\"" + item.substr(eq + 1) + "\" is not a number");
    st.*t->value = *v;
    st.*t->mark = true;
}

std::vector<std::string> renderFigures(RunState& st, const std::string& dir) {
#ifdef ARBOLAB_FIGURES
    // Drawing text needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "arbolab-cli";
    char* argv[] = {name, nullptr};
    // Qt's notes about the session (no runtime folder, no display) are no
    // business of a batch run; its real problems still reach standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QGuiApplication app(argc, argv);
    return writeFigures(st, dir);
#else
    (void)st;
    (void)dir;
    throw InputError("This arbolab-cli was built without Qt and cannot draw figures");
#endif
}

int runCommand(const RunArgs& a, RunState& st) {
    for (const std::string& item : a.tuned) applyTuned(st, item);
    st.K1 = a.soilMelting ? 1 : 0;
    st.MEAN_RATES = a.meanRates ? 1 : 0;
    const RunOutcome run =
        calculationRun(st, {a.parameters, a.climate, a.chronology, a.latitude, a.endYear});
    const GrowthFiles& files = run.files;
    const std::string& warning = run.unwrittenTable;
    std::vector<std::string> figures;
    if (!a.plots.empty()) {
        figures = renderFigures(st, a.plots);  // computes the two figures as it draws them
    } else {
        CORRELATION(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.C_COEF);
        SYNCHRONICITY(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.SYNCH);
    }
    std::string out = "correlation: " +
                      (std::isnan(st.C_COEF) ? std::string("undefined") : shortestRoundTrip(st.C_COEF)) +
                      "\nsynchronicity: " + shortestRoundTrip(st.SYNCH) + "\n";
    if (warning.empty()) out += files.resultFile + "\n";
    out += files.protocolFile + "\n";
    for (const std::string& f : figures) out += f + "\n";
    if (!a.saveParameters.empty()) {
        saveParameterFile(st, a.parameters, a.saveParameters);
        out += a.saveParameters + "\n";
    }
    std::fputs(out.c_str(), stdout);
    if (!warning.empty()) {
        std::fprintf(stderr, "arbolab-cli: %s\n", warning.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunState state;
    state.DECIMAL_SEPARATOR = systemDecimalSeparator();

    CLI::App app{"Arbolab: fit a daily tree-growth model to a tree-ring chronology, without windows."};
    app.require_subcommand(1);

    RunArgs r;
    CLI::App* run = app.add_subcommand("run", "Run the calculation over all years and print the agreement figures");
    run->add_option("--parameters", r.parameters, "Model parameter file (.par)")->required();
    run->add_option("--climate", r.climate, "Climate file of the first year, e.g. site1990.cli; later years are found by name")->required();
    run->add_option("--chronology", r.chronology, "Observed chronology file (.crn): year and index per line")->required();
    run->add_option("--latitude", r.latitude, "Site latitude in degrees, north positive, as typed in the window")->required();
    run->add_option("--end-year", r.endYear, "Last year to calculate")->required();
    run->add_flag("--soil-melting", r.soilMelting, "Simulate soil thawing (the \"Soil Melting\" box)");
    run->add_flag("--mean-rates", r.meanRates, "Normalise by the stored mean growth P24 (the \"Mean of total integral growth rates\" box)");
    run->add_option("--tuned", r.tuned, "KEY=VALUE: a tuned parameter value, as a trackbar sets it (KEY: P1 P2 P3 P4 P5 P7 P8 P9 P10 P11 P13 P14 P15 P16 P17 P18 P19 P21 P22 PC1 P31); repeatable");
    run->add_option("--plots", r.plots, "Draw both plots of the run as DIR/indices.png and DIR/rates.png (1145 x 723), the figures where the window shows them");
    run->add_option("--save-parameters", r.saveParameters, "After the run, write the parameter set as SAVE RESULT does, with the comments of --parameters");

    std::string synthDir;
    SampleOptions sample;
    CLI::App* synth = app.add_subcommand("synth", "Write the synthetic sample site: climate files, parameter files and chronology");
    synth->add_option("DIR", synthDir, "Folder to write into")->required();
    synth->add_option("--seed", sample.seed, "Seed of the weather and noise generator")->capture_default_str();
    synth->add_option("--first-year", sample.firstYear, "First year")->capture_default_str();
    synth->add_option("--years", sample.years, "Number of years (2 to 100)")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    try {
        if (run->parsed()) {
            for (const std::string& item : r.tuned) {
                RunState probe;
                applyTuned(probe, item);
            }
            return runCommand(r, state);
        }
        for (const std::string& path : writeSampleData(synthDir, sample)) std::puts(path.c_str());
        return 0;
    } catch (const CLI::ValidationError& e) {
        std::fprintf(stderr, "arbolab-cli: %s\n%s", e.what(), run->help().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "arbolab-cli: %s\n", e.what());
        return 1;
    }
}
