// The tuning loop as the user feels it: a trackbar release on a 100-year
// site, from the release to both plots repainted, offscreen; beside it the
// headless calculation of the same inputs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_site.hpp"
#include "platform/dialogs.hpp"
#include "platform/qt_text.hpp"
#include "plots/graphunit.hpp"
#include "run/commands.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"
#include "ui/mainunit.hpp"

namespace {

using namespace arbolab;

struct SilentDialogs : Dialogs {
    Answer messageBox(QWidget*, const std::string&, const std::string&, Buttons) override { return Answer::Ok; }
    void errorDialog(QWidget*, const std::string& text) override { throw std::runtime_error(text); }
    std::optional<std::string> openFile(QWidget*, const FileDialogForm&) override { return std::nullopt; }
    std::optional<std::string> saveFile(QWidget*, const FileDialogForm&) override { return std::nullopt; }
    std::optional<int> chooseItem(QWidget*, const std::string&, const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void showReport(QWidget*, const std::string&, const std::string&) override {}
    std::optional<std::string> chooseFolder(QWidget*, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

const std::string& siteDir() {
    static const std::string dir = bench::hundredYearSite("arbolab-release-bench");
    return dir;
}

RunInputs inputs() {
    const std::string& d = siteDir();
    return {d + "/sample.par", d + "/site1901.cli", d + "/sample.crn", "55.0", "2000"};
}

void BM_ReleaseToRedraw100Years(benchmark::State& state) {
    RunState st;
    SilentDialogs dialogs;
    TGraphform graph;
    TMainform main(st, graph, dialogs, [] { return CalibrateFunction{}; });
    main.show();
    const RunInputs in = inputs();
    main.Edit1->setText(toQ(in.parameters));
    main.Edit2->setText(toQ(in.climate));
    main.Edit5->setText(toQ(in.chronology));
    main.Edit7->setText(toQ(in.latitude));
    main.Edit8->setText(toQ(in.endYear));
    main.Button7Click();
    QWidget* bar = main.Tuning->trackBar(7);
    for (auto _ : state) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 12), bar->mapToGlobal(QPointF(5, 12)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        graph.Image1->repaint();
        graph.Image2->repaint();
        benchmark::DoNotOptimize(st.C_COEF);
    }
}
BENCHMARK(BM_ReleaseToRedraw100Years)->Unit(benchmark::kMillisecond);

void BM_HeadlessCalculation100Years(benchmark::State& state) {
    RunState st;
    const RunInputs in = inputs();
    for (auto _ : state) {
        calculationRun(st, in);
        benchmark::DoNotOptimize(st.GR_MIDDLE[100]);
    }
}
BENCHMARK(BM_HeadlessCalculation100Years)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
