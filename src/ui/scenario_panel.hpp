#pragma once
// The "Scenarios" tab: the site of the last CALCULATION under a grid of
// temperature shifts and precipitation factors, its response surface drawn;
// a click on a cell runs that scenario into the graph window, beside the
// run before it.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/dialogs.hpp"
#include "scenario/scenario_run.hpp"

namespace arbolab {

struct RunState;

// The surface's image; a click on it says where, in the figure's millimetres.
class SurfaceImage : public QLabel {
public:
    std::function<void(double x, double y)> clicked;
    double pixelsPerMm = 4;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class ScenarioPanel : public QWidget {
public:
    struct Hooks {
        std::function<const PreparedSite*()> site;         // of the last CALCULATION; none before
        std::function<void(const DeltaChange&)> show;       // runs one scenario into the graph window
    };
    ScenarioPanel(RunState& state, Dialogs& dialogs, Hooks hooks, QWidget* parent = nullptr);

    QLineEdit *Edit1, *Edit2, *Edit3;  // shifts, factors, months
    QPushButton* Button1;              // RUN SCENARIOS
    SurfaceImage* Image1;
    QLabel* Label4;                    // what the last action did

    void Button1Click();
    // A click at (x, y) mm of the surface.
    void surfaceClick(double x, double y);
    const std::optional<ScenarioOutcome>& outcome() const noexcept { return outcome_; }

private:
    RunState& st_;
    Dialogs& dialogs_;
    Hooks hooks_;
    std::optional<ScenarioOutcome> outcome_;
};

}  // namespace arbolab
