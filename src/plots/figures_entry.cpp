// The one symbol of the figures library that a program looks up: the
// figures drawn offscreen under a GUI application of their own.
#include <QGuiApplication>

#include <cstdio>

#include "plots/figures.hpp"
#include "plots/figures_module.hpp"

namespace {

std::vector<std::string> drawOffscreen(arbolab::RunState& state, const std::string& dir) {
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
    return arbolab::writeFigures(state, dir);
}

std::vector<std::string> drawCarrying(arbolab::RunState& state, const std::string& dir, arbolab::CarriedError& error) {
    return arbolab::callCarryingErrors(error, drawOffscreen, state, dir);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) arbolab::CarryingWriteFigures arbolab_figures_entry() {
    return &drawCarrying;
}
