#include "ui/mainunit.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "io/parameter_file.hpp"
#include "chronology/chronology_builder.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "plots/figure_render.hpp"
#include "report/report.hpp"
#include "platform/errors.hpp"
#include "platform/event_guard.hpp"
#include "platform/qt_text.hpp"
#include "plots/graphunit.hpp"
#include "run/commands.hpp"
#include "calibrate/calibration_module.hpp"
#include "calibrate/climate_bars.hpp"
#include "calibrate/site_run.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

const char* const NOTICE =
    "Arbolab fits a daily model of tree radial growth to a tree-ring chronology.\n\n"
    "1. Choose the model parameter file, the climate file of the first year "
    "(the others are found by their year) and the chronology; type the latitude "
    "and the last year.\n"
    "2. Press CALCULATION: every year is simulated, the plots appear and the "
    "tuning tab opens.\n"
    "3. On \"Model Parametrization\", move a trackbar and release it: the whole "
    "period is calculated again, the previous curve stays beside the new one, and "
    "the figures turn green when better, red when worse.\n"
    "4. SAVE RESULT writes the tuned parameters as a new parameter file.";

template <typename W>
W* place(QWidget* parent, const char* name, int left, int top, int width, int height, W* w) {
    w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* l = place(parent, name, left, top, 10, 13, new QLabel(QString::fromUtf8(caption)));
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top,
                    int width, int height) {
    return place(parent, name, left, top, width, height, new QPushButton(QString::fromLatin1(caption)));
}

// The same file, however its path was spelled; texts where it does not exist.
bool sameFile(const std::string& a, const std::string& b) {
    const QString ca = QFileInfo(toQ(a)).canonicalFilePath(), cb = QFileInfo(toQ(b)).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return a == b;
}

// Where an export goes: the chosen folder when it is new or empty, otherwise
// a new folder in it named after the run ("site 1950 - 1999 figures",
// numbered when taken), so figures never land among data files or an
// earlier export.
std::string figureFolder(const std::string& chosen, const std::string& runName) {
    const QDir dir(toQ(chosen));
    if (!dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return chosen;
    const QString base = toQ(runName + " figures");
    QString name = base;
    for (int n = 2; dir.exists(name); ++n) name = base + QStringLiteral(" %1").arg(n);
    return fromQ(dir.filePath(name));
}

// A setting refused, named as the box it was typed in is labelled.
std::string windowSentence(const SettingError& e) {
    static const std::pair<const char*, const char*> LABELS[] = {
        {"parameters", "File of parameters"}, {"climate", "File of climatic data"}, {"chronology", "File of initial tree data"},
        {"latitude", "Latitude"},            {"end_year", "Last year"},            {"climate_columns", "Climate columns"},
        {"climate_units", "Climate units"},  {"stand_elevation", "Stand elevation"}, {"station_elevation", "Station elevation"},
        {"lapse_rate", "Lapse rate"}};
    std::string label = e.field();
    for (const auto& [field, caption] : LABELS)
        if (e.field() == field) label = caption;
    return label + (e.namesValue() ? ":" : "") + e.rest();
}

}  // namespace

TMainform::TMainform(RunState& state, TGraphform& graph, Dialogs& dialogs,
                     std::function<CalibrateFunction()> loadCalibration, std::function<PseudoProxyFunction()> loadStudy,
                     QWidget* parent)
    : QWidget(parent, Qt::Window), st_(state), graph_(graph), windowDialogs_(dialogs), dialogs_(windowDialogs_) {
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(QStringLiteral("Arbolab V 1.3"));
    setGeometry(141, 218, 1082, 719);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Open Data"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Model Parametrization"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Calibration"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Scenarios"));
    PageControl1->setGeometry(0, 0, 1082, 719);

    QWidget* t = TabSheet1;
    Label1 = label(t, "Label1", "File of Paramteres (e.g. grrt50.par)", 20, 16);
    Edit1 = place(t, "Edit1", 20, 40, 181, 21, new QLineEdit);
    Button1 = button(t, "Button1", "Browse", 228, 40, 75, 25);
    Label2 = label(t, "Label2", "File of Climatic Data (e.g. ***.Cli)", 20, 80);
    Edit2 = place(t, "Edit2", 20, 104, 181, 21, new QLineEdit);
    Button2 = button(t, "Button2", "Browse", 228, 104, 75, 25);
    Label5 = label(t, "Label5", "File of Initial Tree Data (e.g. ***.CRN)", 20, 144);
    Edit5 = place(t, "Edit5", 20, 168, 181, 21, new QLineEdit);
    Button5 = button(t, "Button5", "Browse", 228, 166, 75, 25);
    Label7 = label(t, "Label7", "Latitude (**.**)", 20, 208);
    Edit7 = place(t, "Edit7", 20, 240, 124, 21, new QLineEdit);
    Label8 = label(t, "Label8", "Year of Ending of Calculation", 20, 280);
    Edit8 = place(t, "Edit8", 20, 312, 124, 21, new QLineEdit);
    CheckBox1 = place(t, "CheckBox1", 20, 384, 73, 17, new QCheckBox(QStringLiteral("Soil Melting")));
    CheckBox1->adjustSize();
    Button7 = button(t, "Button7", "CALCULATION", 493, 48, 155, 77);
    Button8 = button(t, "Button8", "SAVE RESULT", 704, 50, 155, 77);
    Button9 = button(t, "Button9", "CLEAR ALL", 493, 152, 155, 77);
    Button10 = button(t, "Button10", "CLOSE", 704, 152, 155, 77);
    CheckBox2 = place(t, "CheckBox2", 20, 424, 188, 17,
                      new QCheckBox(QStringLiteral("Mean of total integral growth rates")));
    CheckBox2->adjustSize();
    Label9 = label(t, "Label9", "Climate columns of a CSV file", 20, 464);
    Edit9 = place(t, "Edit9", 20, 488, 283, 21, new QLineEdit);
    Edit9->setPlaceholderText(QStringLiteral("date=DATE,tmax=TMAX,tmin=TMIN,prcp=PRCP"));
    Edit9->setToolTip(QStringLiteral("Where the header does not name them date, tmax, tmin (or tmean) and prcp: "
                                     "KEY=NAME for each, the keys date (or year, month, day), tmax, tmin, tmean, prcp"));
    Label10 = label(t, "Label10", "Climate units of a CSV file", 20, 524);
    ComboBox1 = place(t, "ComboBox1", 20, 548, 181, 22, new QComboBox);
    ComboBox1->addItems({QStringLiteral("as the file says"), QStringLiteral("metric (°C, mm)"),
                         QStringLiteral("standard (°F, inches)")});
    Label11 = label(t, "Label11", "Results folder (empty: beside the parameter file)", 20, 584);
    Edit11 = place(t, "Edit11", 20, 608, 181, 21, new QLineEdit);
    Edit11->setPlaceholderText(QStringLiteral("<parameter file> result"));
    Edit11->setToolTip(QStringLiteral("The folder of the yearly table and the daily protocol; "
                                      "empty: a folder named after the parameter file, beside it"));
    Button11 = button(t, "Button11", "Browse", 228, 606, 75, 25);
    Label12 = label(t, "Label12", "Chronology of ring widths", 20, 644);
    ComboBox2 = place(t, "ComboBox2", 20, 668, 181, 22, new QComboBox);
    // The values the core's --detrend reader takes, as item data.
    for (const auto& [text, value] : {std::pair{"spline", "spline"}, {"negative exponential", "negexp"},
                                      {"age-dependent spline", "ads"}, {"RCS (regional curve)", "rcs"},
                                      {"signal-free", "signal-free"}})
        ComboBox2->addItem(QString::fromUtf8(text), QString::fromUtf8(value));
    ComboBox3 = place(t, "ComboBox3", 210, 668, 120, 22, new QComboBox);
    ComboBox3->addItem(QStringLiteral("standard"), QStringLiteral("standard"));
    ComboBox3->addItem(QStringLiteral("residual"), QStringLiteral("residual"));
    ComboBox3->setToolTip(QStringLiteral("residual: each series prewhitened by its AR model of least AIC (Cook 1985); "
                                         "the better target where the standard chronology carries much persistence"));
    Label13 = label(t, "Label13", "Stand elevation, m (empty: the chronology's metadata; none: no adjustment)", 340, 584);
    Edit13 = place(t, "Edit13", 340, 608, 124, 21, new QLineEdit);
    Edit13->setPlaceholderText(QStringLiteral("from the metadata"));
    Edit13->setToolTip(QStringLiteral("The station's temperatures are moved by -6.5 °C per km over the height from the "
                                      "station (its record's ELEVATION) up to the stand: this elevation, or where it is "
                                      "empty the one the ITRDB metadata beside the chronology (FILE-rwl-noaa.txt) gives; "
                                      "none: no adjustment"));
    // Where the station's elevation and the lapse rate come from when not
    // typed: the record's ELEVATION, the standard atmosphere's -6.5 °C/km.
    Label14 = label(t, "Label14", "Station elevation, m (empty: the GHCN file's ELEVATION column)", 340, 644);
    Edit14 = place(t, "Edit14", 340, 668, 124, 21, new QLineEdit);
    Edit14->setPlaceholderText(QStringLiteral("from the record"));
    Edit14->setToolTip(QStringLiteral("The climate station's elevation: needed for the stand's adjustment where the "
                                      "climate file carries none (per-year files, most CSV records)"));
    Label15 = label(t, "Label15", "Lapse rate, °C/km (empty: -6.5)", 760, 644);
    Edit15 = place(t, "Edit15", 760, 668, 124, 21, new QLineEdit);
    Edit15->setPlaceholderText(QStringLiteral("-6.5"));
    Edit15->setToolTip(QStringLiteral("How the temperature changes per km of height from the station up to the stand"));
    Memo1 = place(t, "Memo1", 329, 301, 551, 250, new QPlainTextEdit(QString::fromUtf8(NOTICE)));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(19);
    Memo1->setFont(memoFont);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Inactive, QPalette::Window));
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);
    // A notice to read: nothing to type into, and Tab goes on to the next control.
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);

    // Keyboard order as designed.
    QWidget* order[] = {Edit1, Button1, Edit2, Button2, Edit5, Button5, Edit7, Edit8, CheckBox1,
                        Button7, Button8, Button9, Button10, CheckBox2, Edit9, ComboBox1, Edit11, Button11, Edit13, Edit14, Edit15, Memo1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    Tuning = new TuningPanel(st_, dialogs_, [this] {
        GrowthOptions options = site_ ? site_->options(true) : GrowthOptions{};
        options.resultDirectory = resultFolder_;
        RunOutcome out = MUP(graph_, st_, options);
        lastFiles_ = out.files;
        Calibration->refresh();
        return out.unwrittenTable;
    });
    Tuning->marksCleared = [this] {
        // The trackbars no longer stand at a fit: nothing to save or report,
        // and the climate goes back to the set CALCULATION prepared.
        appliedCalibration_.reset();
        calibrationUnsaved_ = false;
        if (site_ && setBeforeClimate_) site_->givenParameters = *setBeforeClimate_;
        setBeforeClimate_.reset();
    };
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidget(Tuning);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    Panel2 = new Panel(QStringLiteral("Model Parametrization"), nullptr);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(TabSheet2);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(ScrollBox1, 0, 0);
    grid->addWidget(Panel2, 0, 0);  // over the whole tab until CALCULATION
    Panel2->raise();

    CalibrationPanel::Hooks hooks;
    hooks.load = std::move(loadCalibration);
    hooks.loadStudy = loadStudy ? std::move(loadStudy) : std::function<PseudoProxyFunction()>(&loadPseudoProxy);
    hooks.save = [this] { Button8Click(); };
    hooks.site = [this]() -> const PreparedSite* { return site_ ? &*site_ : nullptr; };
    hooks.runningChanged = [this](bool running) {
        Tuning->setEnabled(!running);
        Button7->setEnabled(!running);
    };
    hooks.applied = [this] {
        // As if the trackbars had been moved there by hand and released.
        appliedCalibration_ = Calibration->result();
        // The fitted climate goes into the site's set, as the command line's
        // run after its calibration takes it: the runs and the saved file have it.
        if (site_ && !appliedCalibration_->bestClimate.empty()) {
            if (!setBeforeClimate_) setBeforeClimate_ = site_->givenParameters;
            ParameterSet set = site_->parameterSet();
            for (const auto& [key, value] : appliedCalibration_->bestClimate)
                set.P[key == TEMPERATURE_OFFSET_KEY ? 27 : 28] = value;
            site_->givenParameters = set;
        }
        calibrationUnsaved_ = true;
        Tuning->positionTrackBars();
        PageControl1->setCurrentWidget(TabSheet2);
        Tuning->recalculate();
    };
    Calibration = new CalibrationPanel(st_, dialogs_, std::move(hooks));
    graph_.exportFigures = [this] { exportFigures(); };
    auto* calibrationGrid = new QGridLayout(TabSheet3);
    calibrationGrid->addWidget(Calibration, 0, 0);

    ScenarioPanel::Hooks scenarioHooks;
    scenarioHooks.site = [this]() -> const PreparedSite* { return site_ ? &*site_ : nullptr; };
    scenarioHooks.show = [this](const DeltaChange& d) {
        // The scenario's climate under the trackbars' set, as a live
        // recalculation: the run before stays beside it. No files written:
        // they hold the site's own run.
        const ScenarioSite scenario(*site_, {});
        const std::unique_ptr<ScenarioSite::Climate> climate = scenario.climate(d);
        GrowthOptions o = site_->options(false);
        o.parameters = &climate->set;
        o.years = &climate->years();
        (void)MUP(graph_, st_, o);
    };
    Scenarios = new ScenarioPanel(st_, dialogs_, std::move(scenarioHooks));
    auto* scenarioGrid = new QGridLayout(TabSheet4);
    scenarioGrid->addWidget(Scenarios, 0, 0);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
}

void TMainform::resizeEvent(QResizeEvent*) { PageControl1->setGeometry(rect()); }

void TMainform::browse(QLineEdit* edit, const FileDialogForm& form) {
    guarded(this, dialogs_, [&] {
        if (std::optional<std::string> path = dialogs_.openFile(this, form)) edit->setText(toQ(*path));
    });
}

void TMainform::Button1Click() { browse(Edit1, {"OpenDialog1", "text file (*.par)", "", ""}); }
void TMainform::Button2Click() {
    browse(Edit2, {"OpenDialog2",
                   "text file (*.Cli);;GHCN-Daily station record (*.dly *.csv);;NOAA CDO or plain daily CSV (*.csv);;"
                   "all files (*)",
                   "", ""});
}
void TMainform::Button5Click() {
    browse(Edit5, {"OpenDialog5",
                   "*.CRN (*.CRN);;Tucson chronology (*.crn);;Tucson ring widths (*.rwl);;CSV chronology (*.csv);;"
                   "all files (*)",
                   "", ""});
}

void TMainform::Button11Click() {
    guarded(this, dialogs_, [&] {
        if (std::optional<std::string> dir = dialogs_.chooseFolder(this, "Results folder", fromQ(Edit11->text())))
            Edit11->setText(toQ(*dir));
    });
}

SiteSettings TMainform::typedSettings() const {
    SiteSettings s;
    s.parameters = fromQ(Edit1->text());
    s.climate = fromQ(Edit2->text());
    s.chronology = fromQ(Edit5->text());
    s.latitude = fromQ(Edit7->text());
    s.end_year = fromQ(Edit8->text());
    s.climate_columns = fromQ(Edit9->text());
    static const char* const UNITS[] = {"", "metric", "standard"};
    s.climate_units = UNITS[std::clamp(ComboBox1->currentIndex(), 0, 2)];
    s.soil_melting = flagText(CheckBox1->isChecked());
    s.mean_rates = flagText(CheckBox2->isChecked());
    s.out = fromQ(Edit11->text().trimmed());
    s.detrend = fromQ(ComboBox2->currentData().toString());
    s.chronology_type = fromQ(ComboBox3->currentData().toString());
    s.stand_elevation = fromQ(Edit13->text().trimmed());
    s.station_elevation = fromQ(Edit14->text().trimmed());
    s.lapse_rate = fromQ(Edit15->text().trimmed());
    if (seriesFile_ == s.chronology) s.chronology_series = seriesChoice_;
    s.decimalSeparator = st_.DECIMAL_SEPARATOR;
    return s;
}

void TMainform::reportSite(const PreparedSite& site, const std::vector<ChronologyAgreement>& chronologies) {
    std::string warnings, text;
    for (const std::string& warning : site.warnings) warnings += "Warning: " + warning + "\n\n";
    if (!chronologies.empty()) {
        // The plots and the figures show the first; each one's agreement is here.
        text += "The run against each chronology:\n";
        for (const ChronologyAgreement& c : chronologies)
            text += "  \"" + c.path + "\": r " + (std::isnan(c.r) ? std::string("undefined") : fixed(c.r, 0, 3)) +
                    ", synchronicity " + fixed(c.synch, 0, 1) + " %\n";
        text += "\n";
    }
    if (site.chronologyReport) {
        text += "The chronology built from the ring widths of \"" + site.inputs.chronology + "\":\n";
        for (const std::string& line : reportLines(*site.chronologyReport)) text += "  " + line + "\n";
    }
    if (!site.gaps.empty()) {
        text += (text.empty() ? "" : "\n") + std::string("Gaps in the climate data, filled as the model fills missing days:\n");
        for (const std::string& gap : site.gaps) text += "  " + gap + "\n";
    }
    // The adjustment made is always said; why none was made only beside a
    // report shown anyway, not in a window of its own at every run.
    const bool show = site.climateAdjusted || !warnings.empty() || !text.empty();
    if (!site.climateAdjustment.empty()) text = "The stand's climate: " + site.climateAdjustment + "\n\n" + text;
    if (show) dialogs_.showReport(this, "Site report", warnings + text);
}

void TMainform::Button7Click() {
    guarded(this, dialogs_, [&] {
        st_.K1 = 0;
        if (CheckBox1->isChecked()) {
            Tuning->Panel1->hide();
            st_.K1 = 1;
        }
        st_.MEAN_RATES = CheckBox2->isChecked() ? 1 : 0;
        Panel2->hide();
        const SiteSettings typed = typedSettings();
        if (typed.parameters.empty() && typed.climate.empty() && typed.chronology.empty() && typed.latitude.empty() &&
            typed.end_year.empty())
            return;
        SiteRunRequest request;
        try {
            request = requestOf(typed);
        } catch (const SettingError& e) {
            throw InputError(windowSentence(e));
        }
        request.chooseSeries = [this](const PreparedSite& site) -> std::optional<std::string> {
            // Asked once per file; cancelled, the first is taken, as without a choice.
            const std::optional<int> chosen = dialogs_.chooseItem(
                this, "Chronology", "\"" + site.typed.chronology + "\" holds several chronologies. Which one?",
                site.chronologyNames);
            seriesFile_ = site.typed.chronology;
            seriesChoice_ = std::to_string(chosen.value_or(0) + 1);
            if (chosen.value_or(0) == 0) return std::nullopt;
            return seriesChoice_;
        };
        request.prepared = [&](const PreparedSite& site) {
            // A station file's latitude fills an empty field; a typed one wins.
            if (site.latitudeFromStation) Edit7->setText(toQ(site.inputs.latitude));
            // Tuned values belong to the file they were tuned from: another file
            // starts as the program starts. The same file keeps them, so tuning
            // survives a change of climate or chronology.
            if (!st_.EDIT1TEXT.empty() && !sameFile(typed.parameters, st_.EDIT1TEXT)) {
                Tuning->resetToStart();
                Calibration->forget();
                calibrationUnsaved_ = false;
            }
            resultFolder_ = typed.out;
        };
        // The run checks its folder before any work; here the same check
        // also offers the field that chooses another.
        try {
            checkWritableFolder(resultDirectoryOf(typed.parameters, typed.out));
        } catch (const InputOutputError& e) {
            PageControl1->setCurrentWidget(TabSheet1);
            Edit11->setFocus();
            Edit11->selectAll();
            throw InputOutputError(std::string(e.what()) +
                                   "\nThe result files cannot go there: choose another folder in \"Results folder\" "
                                   "on \"Open Data\" (Browse), then press CALCULATION again.");
        }
        SiteRun done = runSite(request, st_);
        const std::vector<ChronologyAgreement> chronologies = done.chronologies;
        const RunOutcome& out = done.run;
        site_ = std::move(done.site);
        setBeforeClimate_.reset();
        lastFiles_ = out.files;
        appliedCalibration_.reset();
        Tuning->positionTrackBars();
        calculationDraw(graph_, st_);
        Calibration->refresh();
        saveInputs();
        reportSite(*site_, chronologies);
        if (!out.unwrittenTable.empty()) throw ResultFileError(out.unwrittenTable);
    });
}

void TMainform::Button8Click() {
    guarded(this, dialogs_, [&] {
        const std::optional<std::string> target =
            dialogs_.saveFile(this, {"SaveDialog1", "text file *.par (*.par)", "Save Grrt file as", "par"});
        if (!target) return;
        saveParameterFile(st_, fromQ(Edit1->text()), *target);
        calibrationUnsaved_ = false;
        (void)dialogs_.messageBox(this, "Changing in parameters is saved in" + *target, "Attention",
                                  Buttons::OkCancel);
    });
}

void TMainform::Button9Click() {
    for (QLineEdit* e : {Edit1, Edit2, Edit5, Edit7, Edit8, Edit9, Edit11, Edit13, Edit14, Edit15}) e->clear();
}

void TMainform::Button10Click() { close(); }

void TMainform::exportFigures() {
    guarded(&graph_, dialogs_, [&] {
        if (!site_ || lastFiles_.resultFile.empty()) throw InputError("Press CALCULATION first: the figures show the last run");
        const std::string startIn = exportParent_.empty() ? lastFiles_.resultDirectory : exportParent_;
        const std::optional<std::string> dir = dialogs_.chooseFolder(&graph_, "Export figures to", startIn);
        if (!dir) return;
        exportParent_ = *dir;
        const std::string folder = figureFolder(*dir, fromQ(QFileInfo(toQ(lastFiles_.resultFile)).completeBaseName()));
        const ReportInputs in = reportInputsOf(*site_, lastFiles_, st_, appliedCalibration_ ? &*appliedCalibration_ : nullptr);
        const std::vector<std::string> paths = writeReport(folder, in, &renderFigure);
        std::string text = "The figures and report.html are in a folder of their own:\n  " + folder + "\n\n";
        text += "Written:\n";
        for (const std::string& p : paths) text += "  " + p + "\n";
        dialogs_.showReport(&graph_, "Figures exported", text);
    });
}

void TMainform::saveInputs() const {
    QSettings settings;
    settings.setValue(QStringLiteral("inputs/parameters"), Edit1->text());
    settings.setValue(QStringLiteral("inputs/climate"), Edit2->text());
    settings.setValue(QStringLiteral("inputs/chronology"), Edit5->text());
    settings.setValue(QStringLiteral("inputs/latitude"), Edit7->text());
    settings.setValue(QStringLiteral("inputs/endYear"), Edit8->text());
    settings.setValue(QStringLiteral("inputs/soilMelting"), CheckBox1->isChecked());
    settings.setValue(QStringLiteral("inputs/meanRates"), CheckBox2->isChecked());
    settings.setValue(QStringLiteral("inputs/climateColumns"), Edit9->text());
    settings.setValue(QStringLiteral("inputs/climateUnits"), ComboBox1->currentIndex());
    settings.setValue(QStringLiteral("inputs/resultFolder"), Edit11->text());
    settings.setValue(QStringLiteral("inputs/detrend"), ComboBox2->currentIndex());
    settings.setValue(QStringLiteral("inputs/chronologyType"), ComboBox3->currentIndex());
    settings.setValue(QStringLiteral("inputs/standElevation"), Edit13->text());
    settings.setValue(QStringLiteral("inputs/stationElevation"), Edit14->text());
    settings.setValue(QStringLiteral("inputs/lapseRate"), Edit15->text());
}

void TMainform::restoreInputs() {
    const QSettings settings;
    Edit1->setText(settings.value(QStringLiteral("inputs/parameters")).toString());
    Edit2->setText(settings.value(QStringLiteral("inputs/climate")).toString());
    Edit5->setText(settings.value(QStringLiteral("inputs/chronology")).toString());
    Edit7->setText(settings.value(QStringLiteral("inputs/latitude")).toString());
    Edit8->setText(settings.value(QStringLiteral("inputs/endYear")).toString());
    CheckBox1->setChecked(settings.value(QStringLiteral("inputs/soilMelting"), false).toBool());
    CheckBox2->setChecked(settings.value(QStringLiteral("inputs/meanRates"), false).toBool());
    Edit9->setText(settings.value(QStringLiteral("inputs/climateColumns")).toString());
    ComboBox1->setCurrentIndex(std::clamp(settings.value(QStringLiteral("inputs/climateUnits"), 0).toInt(), 0, 2));
    Edit11->setText(settings.value(QStringLiteral("inputs/resultFolder")).toString());
    ComboBox2->setCurrentIndex(std::clamp(settings.value(QStringLiteral("inputs/detrend"), 0).toInt(), 0, ComboBox2->count() - 1));
    ComboBox3->setCurrentIndex(std::clamp(settings.value(QStringLiteral("inputs/chronologyType"), 0).toInt(), 0, 1));
    Edit13->setText(settings.value(QStringLiteral("inputs/standElevation")).toString());
    Edit14->setText(settings.value(QStringLiteral("inputs/stationElevation")).toString());
    Edit15->setText(settings.value(QStringLiteral("inputs/lapseRate")).toString());
}

void TMainform::closeEvent(QCloseEvent* event) {
    // A fit takes minutes to find again: leave it only on purpose.
    if (calibrationUnsaved_ &&
        dialogs_.messageBox(this,
                            "The calibration applied to the trackbars is not saved.\n"
                            "OK quits without it; Cancel goes back, and SAVE RESULT keeps it.",
                            "Arbolab", Buttons::OkCancelSafe) != Answer::Ok) {
        event->ignore();
        return;
    }
    // The main window's end is the program's end; the graph window goes too.
    saveInputs();
    graph_.close();
    event->accept();
    QCoreApplication::quit();
}

}  // namespace arbolab
