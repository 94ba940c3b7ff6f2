#pragma once
#include <cmath>
// The "Calibration" tab: the free parameters (the climate's P27 and P28
// beside the trackbars'), the calibration and verification years, the
// budget, the method, the folds, the decision and the prior width, read as
// the command line reads them (site_settings); START fits the free parameters on a
// worker thread while the window stays responsive, CANCEL keeps the best so
// far, APPLY sets the trackbars to the best set. "Pseudo-proxy study…" asks,
// with the same settings, what a calibration of this site can recover; its
// findings replace the plot by a table of the parameters.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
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
#include "calibrate/pseudo_proxy.hpp"

namespace arbolab {

// Tick marks for an axis from 0 (or `low`) to `high`: a step of 1, 2 or 5
// times a power of ten giving at most `most` intervals, and the multiples
// of it in the span.
std::vector<double> axisTicks(double low, double high, int most);

// Best r against runs, drawn as the search goes, on axes of runs (0 to the
// budget) and r (from a tenth below the lowest so far to 1).
class BestRPlot : public QWidget {
public:
    explicit BestRPlot(QWidget* parent = nullptr);
    void clear();
    void add(long runs, double bestR);

    QRect plotArea() const;  // inside the axes
    long budget() const { return budget_; }  // the runs axis' end
    double lastR() const { return points_.empty() ? std::nan("") : points_.back().second; }
    // The label: the best r so far while it runs, the answer's when done.
    QString label() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<long, double>> points_;
    long budget_ = 1;
    QString answer_;  // once done: what the label says instead of the best so far

    friend class CalibrationPanel;
};

class CalibrationPanel : public QWidget {
public:
    struct Hooks {
        std::function<CalibrateFunction()> load;         // the calibration, loaded when first started
        std::function<PseudoProxyFunction()> loadStudy;  // the pseudo-proxy study, the same
        std::function<const PreparedSite*()> site;       // of the last CALCULATION; null before one
        std::function<void(bool running)> runningChanged;  // the trackbars are disabled while it runs
        std::function<void()> applied;                   // the best set is in the run state: rerun and redraw
        std::function<void()> save;                      // SAVE RESULT, as on "Open Data"
    };
    CalibrationPanel(RunState& state, Dialogs& dialogs, Hooks hooks, QWidget* parent = nullptr);
    ~CalibrationPanel() override;  // a running search is stopped and waited for

    // The parameter list with the values the trackbars stand at.
    void refresh();
    // Drops the last fit: it belongs to a parameter file no longer open, and
    // APPLY must not put it on another file's trackbars.
    void forget();

    void StartClick();
    void CancelClick();
    void ApplyClick();
    void TickAllClick(bool ticked);  // "Tick all" and "Untick all"
    // "Pseudo-proxy study…": the study on the settings START would fit with;
    // CANCEL stops it with the cases finished so far.
    void StudyClick();

    bool running() const { return worker_.joinable(); }
    const std::optional<CalibrationResult>& result() const { return result_; }
    const std::optional<PseudoProxyStudy>& study() const { return study_; }

    QTableWidget* Parameters;
    QLineEdit *CalibrationYears, *VerificationYears;
    QSpinBox* Budget;
    QSpinBox* Folds;
    QComboBox* Method;
    // Between the starting set and the fit (cv, significant, none), and the
    // posterior's prior width: enabled only with the posterior method.
    QComboBox* Decision;
    QLineEdit* PriorWidth;
    // The climate's temperature offset P27 and precipitation factor P28, freed beside the ticked trackbars.
    QCheckBox *FreeOffset, *FreeFactor;
    QPushButton *StartButton, *CancelButton, *ApplyButton, *SaveButton;
    QPushButton *TickAllButton, *UntickAllButton;
    QProgressBar* Progress;
    QLabel *Status, *Statistics;
    BestRPlot* Plot;
    // The study's settings and its findings, one row per free parameter.
    QSpinBox *StudyCases, *StudyMoved;
    QLineEdit* StudyNoiseR;
    QCheckBox* StudyBothHalves;
    QPushButton* StudyButton;
    QTableWidget* Recovery;
    QStackedWidget* Figures;  // the plot of a fit or the study's table

private:
    void showProgress(const CalibrationProgress& p);
    void finished(std::shared_ptr<CalibrationResult> result, const std::string& error);
    void showStudyProgress(const PseudoProxyProgress& p);
    void studyFinished(std::shared_ptr<PseudoProxyStudy> study, const std::string& error);
    PseudoProxySettings studySettingsFromFields() const;
    void setRunning(bool running);
    CalibrationSettings settingsFromFields() const;
    // A row's best, range and identifiability: they describe the last fit
    // only while the row stays ticked as it was.
    void clearFit(int row);
    void tickChanged(QTableWidgetItem* item);

    RunState& st_;
    Dialogs& dialogs_;
    Hooks hooks_;
    CalibrateFunction calibrate_ = nullptr;
    PseudoProxyFunction studyFunction_ = nullptr;
    QString notes_;  // the warnings shown before the search
    std::optional<CalibrationResult> result_;
    std::optional<PseudoProxyStudy> study_;
    std::atomic<bool> stop_{false};
    bool studyRunning_ = false;  // the worker runs the study, not a fit
    std::thread worker_;
    std::vector<bool> ticked_;  // each row's tick as last seen
};

}  // namespace arbolab
