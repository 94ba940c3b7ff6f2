#pragma once
// The main window: the inputs and commands on "Open Data", the tuning panel
// on "Model Parametrization", the automatic fit on "Calibration".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QWidget>

#include <optional>
#include <string>

#include "platform/dialogs.hpp"
#include "platform/panel.hpp"
#include "calibrate/calibration.hpp"
#include "calibrate/site_settings.hpp"
#include "run/site_inputs.hpp"
#include "ui/calibration_panel.hpp"
#include "ui/scenario_panel.hpp"
#include "ui/tuning_panel.hpp"
#include "ui/window_words.hpp"

namespace arbolab {

struct RunState;
class TGraphform;

class TMainform : public QWidget {
public:
    // `loadCalibration` gives the calibration when it is first started,
    // `loadStudy` the pseudo-proxy study (empty: from the calibration library).
    TMainform(RunState& state, TGraphform& graph, Dialogs& dialogs,
              std::function<CalibrateFunction()> loadCalibration, std::function<PseudoProxyFunction()> loadStudy = {},
              QWidget* parent = nullptr);

    // The fields, the two boxes: kept between sessions (QSettings).
    void saveInputs() const;
    void restoreInputs();

    // The commands, as their buttons run them.
    void Button1Click();  // Browse: parameter file
    void Button2Click();  // Browse: climate file
    void Button5Click();  // Browse: chronology
    void Button11Click(); // Browse: results folder
    void Button7Click();  // CALCULATION
    void Button8Click();  // SAVE RESULT
    void Button9Click();  // CLEAR ALL
    void Button10Click(); // CLOSE

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;  // "Calibration"
    CalibrationPanel* Calibration;
    QWidget* TabSheet4;  // "Scenarios"
    ScenarioPanel* Scenarios;
    QLabel *Label1, *Label2, *Label5, *Label7, *Label8;
    QLineEdit *Edit1, *Edit2, *Edit5, *Edit7, *Edit8;
    // How a CSV climate record is read: its columns and its units.
    QLabel *Label9, *Label10;
    QLineEdit* Edit9;       // "date=DATE,tmax=TMAX,...", as --climate-columns
    QComboBox* ComboBox1;   // units: not said, metric, standard
    // Where the result files go; empty: "<parameter file> result" beside it.
    QLabel* Label11;
    QLineEdit* Edit11;
    QPushButton* Button11;  // Browse: a folder
    // How a chronology is built from ring widths: its detrending and
    // whether the standard or the residual chronology is compared.
    QLabel* Label12;
    QComboBox *ComboBox2, *ComboBox3;
    // The stand's elevation in metres, as --stand-elevation: empty takes the
    // chronology's metadata, "none" leaves the station's temperatures as they are.
    QLabel* Label13;
    QLineEdit* Edit13;
    // The station's elevation (empty: its record's) and the lapse rate (empty:
    // -6.5 °C/km), as --station-elevation and --lapse-rate.
    QLabel *Label14, *Label15;
    QLineEdit *Edit14, *Edit15;
    QPushButton *Button1, *Button2, *Button5, *Button7, *Button8, *Button9, *Button10;
    QCheckBox *CheckBox1, *CheckBox2;
    QPlainTextEdit* Memo1;
    QScrollArea* ScrollBox1;  // lets the whole tuning panel be reached in a small window
    TuningPanel* Tuning;
    Panel* Panel2;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void browse(QLineEdit* edit, const FileDialogForm& form);
    // The boxes of "Open Data" as the front door takes a site's settings.
    SiteSettings typedSettings() const;
    // What reading the site found that the user should see: the chronology
    // built from ring widths, the gaps of the climate record.
    void reportSite(const PreparedSite& site, const std::vector<ChronologyAgreement>& chronologies = {});
    // "Export figures…": the report's figures and page for the last run.
    void exportFigures();

    RunState& st_;
    std::optional<PreparedSite> site_;  // of the last CALCULATION
    GrowthFiles lastFiles_;             // of the last run
    std::optional<CalibrationResult> appliedCalibration_;  // the fit the trackbars stand at, if any
    // The site's set as CALCULATION prepared it, kept while an applied fit's
    // P27 or P28 stands in its place ("Clear tuned marks" puts it back).
    std::optional<std::optional<ParameterSet>> setBeforeClimate_;
    bool calibrationUnsaved_ = false;
    std::string exportParent_;  // the folder chosen for the last export  // APPLY set the trackbars, no SAVE RESULT since
    std::string seriesFile_, seriesChoice_;  // the chronology series chosen for that file
    std::string resultFolder_;  // as the field said at the last CALCULATION; the releases write there too
    TGraphform& graph_;
    WindowWordsDialogs windowDialogs_;  // the core's messages in the window's words
    Dialogs& dialogs_;
};

}  // namespace arbolab
