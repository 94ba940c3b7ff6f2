// The symbols of the figures library that a program looks up: the window's
// plots as PNG files, and publication figures as SVG or PDF.
#include <QGuiApplication>

#include <cstdio>

#include "plots/figure_render.hpp"
#include "plots/figures.hpp"
#include "plots/figures_module.hpp"

namespace {

// Drawing text needs a GUI application; no display is needed. One for the
// program's life, made at the first figure.
void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session (no runtime folder, no display) are no
    // business of a batch run; its real problems still reach standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    static int argc = 1;
    static char name[] = "arbolab-cli";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // NOLINT: kept until the program ends
}

std::vector<std::string> draw(arbolab::RunState& state, const std::string& dir) {
    ensureGuiApplication();
    return arbolab::writeFigures(state, dir);
}

std::string render(const arbolab::Figure& figure, arbolab::FigureFormat format) {
    ensureGuiApplication();
    return arbolab::renderFigure(figure, format);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) arbolab::WriteFiguresFunction arbolab_figures_entry() {
    return &draw;
}

extern "C" __attribute__((visibility("default"))) arbolab::FigureRenderer arbolab_figure_renderer_entry() {
    return &render;
}
