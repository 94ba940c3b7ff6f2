#pragma once
// The "Calibration" tab: the free parameters, the calibration and
// verification years and the budget; START fits the free parameters on a
// worker thread while the window stays responsive, CANCEL keeps the best so
// far, APPLY sets the trackbars to the best set.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dialogs.hpp"
#include "calibrate/calibration.hpp"

namespace arbolab {

// Best r against runs, drawn as the search goes.
class BestRPlot : public QWidget {
public:
    explicit BestRPlot(QWidget* parent = nullptr);
    void clear();
    void add(long runs, double bestR);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<long, double>> points_;
    long budget_ = 1;

    friend class CalibrationPanel;
};

class CalibrationPanel : public QWidget {
public:
    struct Hooks {
        std::function<CalibrateFunction()> load;         // the calibration, loaded when first started
        std::function<const PreparedSite*()> site;       // of the last CALCULATION; null before one
        std::function<void(bool running)> runningChanged;  // the trackbars are disabled while it runs
        std::function<void()> applied;                   // the best set is in the run state: rerun and redraw
    };
    CalibrationPanel(RunState& state, Dialogs& dialogs, Hooks hooks, QWidget* parent = nullptr);
    ~CalibrationPanel() override;  // a running search is stopped and waited for

    // The parameter list with the values the trackbars stand at.
    void refresh();

    void StartClick();
    void CancelClick();
    void ApplyClick();

    bool running() const { return worker_.joinable(); }
    const std::optional<CalibrationResult>& result() const { return result_; }

    QTableWidget* Parameters;
    QLineEdit *CalibrationYears, *VerificationYears;
    QSpinBox* Budget;
    QComboBox* Method;
    QPushButton *StartButton, *CancelButton, *ApplyButton;
    QProgressBar* Progress;
    QLabel *Status, *Statistics;
    BestRPlot* Plot;

private:
    void showProgress(const CalibrationProgress& p);
    void finished(std::shared_ptr<CalibrationResult> result, const std::string& error);
    void setRunning(bool running);
    CalibrationSettings settingsFromFields() const;

    RunState& st_;
    Dialogs& dialogs_;
    Hooks hooks_;
    CalibrateFunction calibrate_ = nullptr;
    QString notes_;  // the warnings shown before the search
    std::optional<CalibrationResult> result_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace arbolab
