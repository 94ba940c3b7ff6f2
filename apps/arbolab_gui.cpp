// arbolab: the main window first, the hidden graph window second, then the
// event loop. Optional arguments fill the input fields; nothing is computed
// until CALCULATION.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <cstdio>
#include <string>

#include "platform/dialogs.hpp"
#include "platform/qt_text.hpp"
#include "platform/system_locale.hpp"
#include "plots/graphunit.hpp"
#include "calibrate/calibration_module.hpp"
#include "platform/run_state.hpp"
#include "ui/mainunit.hpp"

int main(int argc, char** argv) {
    using namespace arbolab;
    CLI::App cli{"Arbolab: tune a daily tree-growth model against a tree-ring chronology."};
    std::string parameters, climate, chronology, latitude, endYear;
    cli.add_option("--parameters", parameters, "Fill in the model parameter file (.par)");
    cli.add_option("--climate", climate, "Fill in the climate file of the first year (.cli)");
    cli.add_option("--chronology", chronology, "Fill in the observed chronology (.crn)");
    cli.add_option("--latitude", latitude, "Fill in the latitude, as it would be typed");
    cli.add_option("--end-year", endYear, "Fill in the last year to calculate");
    cli.allow_extras();  // Qt's own options (-platform, -style, ...) pass through
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the main window's close ends the program
    QCoreApplication::setOrganizationName(QStringLiteral("Arbolab"));
    QCoreApplication::setApplicationName(QStringLiteral("arbolab"));

    RunState state;  // the program's one run state
    state.DECIMAL_SEPARATOR = systemDecimalSeparator();
    QtDialogs dialogs;
    TGraphform Graphform;
    TMainform Mainform(state, Graphform, dialogs, &loadCalibration);
    // The inputs of the last session, then the command line's, which win.
    Mainform.restoreInputs();
    for (const auto& [field, value] : {std::pair{Mainform.Edit1, &parameters}, {Mainform.Edit2, &climate},
                                       {Mainform.Edit5, &chronology}, {Mainform.Edit7, &latitude},
                                       {Mainform.Edit8, &endYear}})
        if (!value->empty()) field->setText(toQ(*value));
    Mainform.show();
    return app.exec();
}
