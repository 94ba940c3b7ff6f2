#include "ui/calibration_panel.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/event_guard.hpp"
#include "platform/seconds_left.hpp"
#include "platform/number_text.hpp"
#include "platform/qt_text.hpp"
#include "calibrate/climate_bars.hpp"
#include "calibrate/site_settings.hpp"
#include "calibrate/run_budget.hpp"
#include "run/parameter_table.hpp"
#include "run/tuning_rules.hpp"
#include "ui/window_words.hpp"

namespace arbolab {
namespace {

enum Column { KEY, NAME, START, BEST, RANGE, IDENTIFIABLE, COLUMNS };

QString valueText(double v) { return std::isnan(v) ? QStringLiteral("-") : toQ(formatGeneral(v, 6, '.')); }

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// A climate parameter's findings, as the table shows a trackbar's.
std::string climateLine(const ParameterResult& p) {
    const ParameterDescription& d = describeParameter(p.key);
    std::string line = p.key + " " + d.name + " (" + std::string(d.unit) + "): start " + formatGeneral(p.start, 6, '.') +
                       ", best " + formatGeneral(p.best, 6, '.') + ", range ";
    if (p.rangeOf == "not computed") line += "not computed";
    else line += formatGeneral(p.low, 6, '.') + " .. " + formatGeneral(p.high, 6, '.') + (p.rangeOf == "fit not kept" ? " (of the fit not kept)" : "");
    if (p.rangeOf != "not computed" && !p.identifiable) line += ", not identifiable";
    if (p.freed) line += ", fitted";
    if (p.freed && p.atLimit) line += p.atLimit < 0 ? ", at the lower limit" : ", at the upper limit";
    return line + "\n";
}

}  // namespace

std::vector<double> axisTicks(double low, double high, int most) {
    const double span = high - low;
    if (!(span > 0) || most < 1) return {low};
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / most)));
    double step = 10 * magnitude;
    for (const double m : {1.0, 2.0, 5.0})
        if (span / (m * magnitude) <= most + 1e-9) {
            step = m * magnitude;
            break;
        }
    std::vector<double> ticks;
    // Multiples of the step, counted in whole steps so 0.3 is not 0.30000000000000004.
    for (auto k = static_cast<long long>(std::ceil(low / step - 1e-9)); static_cast<double>(k) * step <= high + step * 1e-9; ++k)
        ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

BestRPlot::BestRPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BestRPlot"));
    setMinimumSize(320, 170);
}

void BestRPlot::clear() {
    points_.clear();
    answer_.clear();
    update();
}

void BestRPlot::add(long runs, double bestR) {
    if (!std::isfinite(bestR)) return;
    // The best so far never falls: a search that trades r for a smaller
    // move reports a lower r for its best score, which is not a lower best.
    if (!points_.empty()) bestR = std::max(bestR, points_.back().second);
    points_.emplace_back(runs, bestR);
    update();
}

QString BestRPlot::label() const {
    if (!answer_.isEmpty()) return answer_;
    return points_.empty() ? QString() : QStringLiteral("best r %1").arg(points_.back().second, 0, 'f', 4);
}

QRect BestRPlot::plotArea() const {
    const QFontMetrics fm = fontMetrics();
    const int left = fm.horizontalAdvance(QStringLiteral("r")) + fm.horizontalAdvance(QStringLiteral("-0.00")) + 16;
    const int top = fm.height() + 8;
    const int bottom = 2 * fm.height() + 8;
    const int right = fm.horizontalAdvance(QStringLiteral("00000")) / 2 + 6;
    return rect().adjusted(left, top, -right, -bottom);
}

void BestRPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm = p.fontMetrics();
    const QRect area = plotArea();
    // r from a tenth below its lowest so far to 1, runs from 0 to the budget.
    double low = 0;
    if (!points_.empty()) {
        low = points_.front().second;
        for (const auto& pt : points_) low = std::min(low, pt.second);
        low = std::floor(low * 10) / 10;
        if (low >= 1) low = 0.9;
    }
    const double runsMax = static_cast<double>(std::max(1L, budget_));
    auto x = [&](double runs) { return area.left() + (area.width() - 1) * runs / runsMax; };
    auto y = [&](double r) { return area.bottom() - (area.height() - 1) * (r - low) / (1 - low); };

    p.setPen(Qt::black);
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    const std::vector<double> rTicks = axisTicks(low, 1, 5);
    const int decimals = rTicks.size() > 1 && rTicks[1] - rTicks[0] < 0.1 - 1e-9 ? 2 : 1;
    for (const double r : rTicks) {
        const int at = static_cast<int>(std::lround(y(r)));
        p.drawLine(area.left() - 4, at, area.left(), at);
        const QString text = QString::number(r, 'f', decimals);
        p.drawText(area.left() - 6 - fm.horizontalAdvance(text), at + fm.ascent() / 2 - 1, text);
    }
    for (const double runs : axisTicks(0, runsMax, 5)) {
        if (runs != std::floor(runs)) continue;  // whole runs only
        const int at = static_cast<int>(std::lround(x(runs)));
        p.drawLine(at, area.bottom(), at, area.bottom() + 4);
        const QString text = QString::number(static_cast<long long>(runs));
        p.drawText(at - fm.horizontalAdvance(text) / 2, area.bottom() + 6 + fm.ascent(), text);
    }
    p.drawText(QRect(area.left(), area.bottom() + 6 + fm.height(), area.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("runs"));
    p.drawText(4, area.top() + area.height() / 2 + fm.ascent() / 2, QStringLiteral("r"));
    if (points_.empty()) return;

    QPainterPath path(QPointF(x(static_cast<double>(points_.front().first)), y(points_.front().second)));
    for (const auto& pt : points_) path.lineTo(x(static_cast<double>(pt.first)), y(pt.second));
    p.save();
    p.setClipRect(area.adjusted(1, -2, 2, -1));  // the axes stay drawn over a line that starts on them
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawPath(path);
    p.restore();
    p.drawText(QRect(area.left(), 4, area.width(), fm.height()), Qt::AlignLeft,
               label());
}

CalibrationPanel::CalibrationPanel(RunState& state, Dialogs& dialogs, Hooks hooks, QWidget* parent)
    : QWidget(parent), st_(state), dialogs_(dialogs), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("CalibrationPanel"));
    auto* grid = new QGridLayout(this);

    Parameters = new QTableWidget(static_cast<int>(TRACKBAR_RULES.size()), COLUMNS, this);
    Parameters->setObjectName(QStringLiteral("Parameters"));
    Parameters->setHorizontalHeaderLabels(
        {QStringLiteral("Free parameter"), QStringLiteral("Name (unit)"), QStringLiteral("Start"), QStringLiteral("Best"),
         QStringLiteral("Range"), QStringLiteral("Identifiable")});
    Parameters->verticalHeader()->hide();
    Parameters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (std::size_t i = 0; i < TRACKBAR_RULES.size(); ++i) {
        auto* key = new QTableWidgetItem(toQ(std::string(TRACKBAR_RULES[i].key)));
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        key->setCheckState(Qt::Checked);
        Parameters->setItem(static_cast<int>(i), KEY, key);
        Parameters->setItem(static_cast<int>(i), NAME, cell(toQ(parameterLabel(describeParameter(TRACKBAR_RULES[i].key)))));
        for (int c = START; c < COLUMNS; ++c) Parameters->setItem(static_cast<int>(i), c, cell(QString()));
    }
    ticked_.assign(TRACKBAR_RULES.size(), true);
    grid->addWidget(Parameters, 0, 0, 13, 1);
    TickAllButton = new QPushButton(QStringLiteral("Tick all"), this);
    TickAllButton->setObjectName(QStringLiteral("TickAllButton"));
    UntickAllButton = new QPushButton(QStringLiteral("Untick all"), this);
    UntickAllButton->setObjectName(QStringLiteral("UntickAllButton"));
    // The climate's two parameters, freed only on purpose: the ticks above
    // are the trackbars', and Tick all leaves these as they are.
    FreeOffset = new QCheckBox(QStringLiteral("P27 temperature offset"), this);
    FreeOffset->setObjectName(QStringLiteral("FreeOffset"));
    FreeOffset->setToolTip(QStringLiteral("Fit the climate's temperature offset P27 too, within 3 °C of the stand's "
                                          "adjustment (Open Data's elevations), in steps of 0.1 °C"));
    FreeFactor = new QCheckBox(QStringLiteral("P28 precipitation factor"), this);
    FreeFactor->setObjectName(QStringLiteral("FreeFactor"));
    FreeFactor->setToolTip(QStringLiteral("Fit the climate's precipitation factor P28 too, from 0.5 to 2 in steps of 0.05"));
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(TickAllButton);
    ticks->addWidget(UntickAllButton);
    ticks->addSpacing(16);
    ticks->addWidget(new QLabel(QStringLiteral("Also free:"), this));
    ticks->addWidget(FreeOffset);
    ticks->addWidget(FreeFactor);
    ticks->addStretch(1);
    grid->addLayout(ticks, 13, 0);

    auto labelled = [&](int row, const char* caption, QWidget* field) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 1);
        grid->addWidget(field, row, 2);
    };
    CalibrationYears = new QLineEdit(this);
    CalibrationYears->setObjectName(QStringLiteral("CalibrationYears"));
    CalibrationYears->setPlaceholderText(QStringLiteral("the earlier half"));
    labelled(0, "Calibration years (Y1-Y2)", CalibrationYears);
    VerificationYears = new QLineEdit(this);
    VerificationYears->setObjectName(QStringLiteral("VerificationYears"));
    VerificationYears->setPlaceholderText(QStringLiteral("the later half, or none"));
    labelled(1, "Verification years (Y1-Y2 or none)", VerificationYears);
    Budget = new QSpinBox(this);
    Budget->setObjectName(QStringLiteral("Budget"));
    Budget->setRange(1, 10000000);
    Budget->setValue(static_cast<int>(CalibrationSettings{}.budget));
    labelled(2, "Budget (runs of each fit)", Budget);
    Method = new QComboBox(this);
    Method->setObjectName(QStringLiteral("Method"));
    for (const char* m : {"sparse", "shrunk", "forward", "full", "start", "posterior"}) Method->addItem(QString::fromLatin1(m));
    Method->setToolTip(QStringLiteral("sparse: moves only the parameters the data ask for (the default); shrunk: every "
                                      "parameter, each kept near its start; forward: one parameter at a time; full: every "
                                      "parameter, no restraint; start: no fit; posterior: of a posterior over the "
                                      "parameters the sparse fit moved, the draw nearest its predictive mean"));
    labelled(3, "Method", Method);
    Folds = new QSpinBox(this);
    Folds->setObjectName(QStringLiteral("Folds"));
    Folds->setRange(0, 50);
    Folds->setValue(CalibrationSettings{}.folds);
    Folds->setToolTip(QStringLiteral("Contiguous blocks of the calibration years, each predicted by a fit on the others: "
                                     "the expected verification r (0: none; each fold needs at least 3 years)"));
    labelled(4, "Cross-validation folds", Folds);

    StartButton = new QPushButton(QStringLiteral("START"), this);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    CancelButton = new QPushButton(QStringLiteral("CANCEL"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ApplyButton = new QPushButton(QStringLiteral("APPLY"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    grid->addWidget(StartButton, 5, 1);
    grid->addWidget(CancelButton, 5, 2);
    // Saves as SAVE RESULT on "Open Data" does: the set of the last run.
    SaveButton = new QPushButton(QStringLiteral("SAVE RESULT"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    grid->addWidget(ApplyButton, 6, 1);
    grid->addWidget(SaveButton, 6, 2);

    // The pseudo-proxy study: its own few settings, the rest as START's.
    const PseudoProxySettings studyDefaults;
    StudyCases = new QSpinBox(this);
    StudyCases->setObjectName(QStringLiteral("StudyCases"));
    StudyCases->setRange(1, 100000);
    StudyCases->setValue(studyDefaults.cases);
    StudyCases->setPrefix(QStringLiteral("cases "));
    StudyCases->setToolTip(QStringLiteral("Hidden truths: the starting set with some free parameters moved, each "
                                          "calibrated against its own noisy pseudo-chronology"));
    StudyMoved = new QSpinBox(this);
    StudyMoved->setObjectName(QStringLiteral("StudyMoved"));
    StudyMoved->setRange(1, static_cast<int>(TRACKBAR_RULES.size()));
    StudyMoved->setValue(studyDefaults.moved);
    StudyMoved->setPrefix(QStringLiteral("moved "));
    StudyMoved->setToolTip(QStringLiteral("Ticked parameters each truth moves, chosen at random"));
    auto* studyCounts = new QHBoxLayout;
    studyCounts->addWidget(StudyCases);
    studyCounts->addWidget(StudyMoved);
    grid->addWidget(new QLabel(QStringLiteral("Pseudo-proxy study settings"), this), 7, 1);
    grid->addLayout(studyCounts, 7, 2);
    StudyNoiseR = new QLineEdit(this);
    StudyNoiseR->setObjectName(QStringLiteral("StudyNoiseR"));
    StudyNoiseR->setPlaceholderText(QStringLiteral("default"));
    // Narrow: the fields' column takes no room from the parameter table.
    StudyNoiseR->setFixedWidth(StudyNoiseR->fontMetrics().horizontalAdvance(QStringLiteral("default")) + 20);
    StudyNoiseR->setToolTip(QStringLiteral("The r of each truth with its pseudo-chronology over all years; blank: the "
                                           "starting set's r with this site's chronology, or 0.55 where that says too little"));
    StudyBothHalves = new QCheckBox(QStringLiteral("both halves"), this);
    StudyBothHalves->setObjectName(QStringLiteral("StudyBothHalves"));
    StudyBothHalves->setToolTip(QStringLiteral("Each truth fitted on the calibration years and again with the halves swapped"));
    auto* studyNoise = new QHBoxLayout;
    studyNoise->addWidget(new QLabel(QStringLiteral("noise r"), this));
    studyNoise->addWidget(StudyNoiseR);
    studyNoise->addWidget(StudyBothHalves);
    StudyButton = new QPushButton(QStringLiteral("Pseudo-proxy study\u2026"), this);
    StudyButton->setObjectName(QStringLiteral("StudyButton"));
    StudyButton->setToolTip(QStringLiteral("What this site's climate and years let the calibration above pin down"));
    grid->addWidget(StudyButton, 8, 1);
    grid->addLayout(studyNoise, 8, 2);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    grid->addWidget(Progress, 9, 1, 1, 2);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    grid->addWidget(Status, 10, 1, 1, 2);
    // How START (and the study) chooses between the starting set and the fit,
    // and the posterior's prior: the command line's --decision and --prior-width.
    const CalibrationSettings defaults;
    Decision = new QComboBox(this);
    Decision->setObjectName(QStringLiteral("Decision"));
    for (const char* d : {"cv", "significant", "none"}) Decision->addItem(QString::fromLatin1(d));
    Decision->setCurrentText(toQ(defaults.decision));
    Decision->setToolTip(QStringLiteral("cv: the fit only where its cross-validated r beats the start's (the default); "
                                        "significant: only where it beats it significantly, one-sided at 5 % (fewer fits "
                                        "below the start, fewer gains); none: the fit"));
    PriorWidth = new QLineEdit(this);
    PriorWidth->setObjectName(QStringLiteral("PriorWidth"));
    PriorWidth->setPlaceholderText(toQ(shortestRoundTrip(defaults.priorWidth)));
    PriorWidth->setToolTip(QStringLiteral("With the posterior method: the prior's deviation about the start, in spans of "
                                          "each trackbar (0: uniform over the trackbar)"));
    PriorWidth->setFixedWidth(PriorWidth->fontMetrics().horizontalAdvance(QStringLiteral("0.000")) + 20);
    // One row for both: the plot below keeps its height in the window's first size.
    auto* decision = new QHBoxLayout;
    decision->addWidget(Decision, 1);
    auto* priorLabel = new QLabel(QStringLiteral("prior width"), this);
    priorLabel->setToolTip(PriorWidth->toolTip());
    decision->addWidget(priorLabel);
    decision->addWidget(PriorWidth);
    grid->addWidget(new QLabel(QStringLiteral("Decision between start and fit"), this), 11, 1);
    grid->addLayout(decision, 11, 2);

    Plot = new BestRPlot(this);
    Recovery = new QTableWidget(0, 5, this);
    Recovery->setObjectName(QStringLiteral("Recovery"));
    Recovery->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Moved"), QStringLiteral("Recovered"),
                                         QStringLiteral("Moved\nwrongly"), QStringLiteral("Pinned\ndown")});
    Recovery->horizontalHeaderItem(1)->setToolTip(QStringLiteral("Cases whose truth moved it"));
    Recovery->horizontalHeaderItem(2)->setToolTip(
        QStringLiteral("Of those: the fit within a tenth of its span of the truth, and nearer than the start"));
    Recovery->horizontalHeaderItem(3)->setToolTip(
        QStringLiteral("Cases whose truth left it where it was and the fit moved it by more than a tenth of its span"));
    Recovery->verticalHeader()->hide();
    // Rows of one line: the free parameters fit the space of the plot.
    Recovery->verticalHeader()->setDefaultSectionSize(Recovery->fontMetrics().lineSpacing() + 6);
    Recovery->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Recovery->horizontalHeader()->setStretchLastSection(true);
    Figures = new QStackedWidget(this);
    Figures->setObjectName(QStringLiteral("Figures"));
    Figures->addWidget(Plot);
    Figures->addWidget(Recovery);
    grid->addWidget(Figures, 12, 1, 2, 2);

    Statistics = new QLabel(this);
    Statistics->setObjectName(QStringLiteral("Statistics"));
    Statistics->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long notes stay whole: the table's columns need lines that do not wrap.
    auto* statisticsArea = new QScrollArea(this);
    statisticsArea->setWidget(Statistics);
    statisticsArea->setWidgetResizable(true);
    statisticsArea->setFrameShape(QFrame::NoFrame);
    Statistics->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    statisticsArea->setFixedHeight(Statistics->fontMetrics().lineSpacing() * 10);
    grid->addWidget(statisticsArea, 14, 0, 1, 3);
    grid->setColumnStretch(0, 1);

    connect(StartButton, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(StudyButton, &QPushButton::clicked, this, [this] { StudyClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        if (hooks_.save) hooks_.save();
    });
    connect(TickAllButton, &QPushButton::clicked, this, [this] { TickAllClick(true); });
    connect(UntickAllButton, &QPushButton::clicked, this, [this] { TickAllClick(false); });
    connect(Parameters, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { tickChanged(item); });
    // The empty plot's runs axis shows the runs a START would give its fit.
    auto fitShare = [this] {
        if (running()) return;
        Plot->budget_ = runShares(Budget->value(), Folds->value()).fit;
        if (Plot->points_.empty()) Plot->update();
    };
    fitShare();
    connect(Budget, &QSpinBox::valueChanged, this, fitShare);
    connect(Folds, &QSpinBox::valueChanged, this, fitShare);
    connect(Method, &QComboBox::currentTextChanged, this, [this] { setRunning(running()); });
    setRunning(false);
}

CalibrationPanel::~CalibrationPanel() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

void CalibrationPanel::refresh() {
    for (std::size_t i = 0; i < TRACKBAR_RULES.size(); ++i)
        Parameters->item(static_cast<int>(i), START)->setText(valueText(st_.*tunableOf(TRACKBAR_RULES[i]).value));
}

CalibrationSettings CalibrationPanel::settingsFromFields() const {
    // The tab's fields as the command line's options, read by the same front
    // door: the same texts give the same settings and the same refusals.
    SiteSettings typed;
    std::vector<std::string> free;
    for (std::size_t i = 0; i < TRACKBAR_RULES.size(); ++i)
        if (Parameters->item(static_cast<int>(i), KEY)->checkState() == Qt::Checked) free.emplace_back(TRACKBAR_RULES[i].key);
    if (free.empty()) throw InputError("Choose at least one parameter to fit");
    if (FreeOffset->isChecked()) free.emplace_back(TEMPERATURE_OFFSET_KEY);
    if (FreeFactor->isChecked()) free.emplace_back(PRECIPITATION_FACTOR_KEY);
    typed.free = listText(free);
    typed.calibration = fromQ(CalibrationYears->text());
    typed.verification = fromQ(VerificationYears->text());
    typed.budget = std::to_string(Budget->value());
    typed.folds = std::to_string(Folds->value());
    typed.method = fromQ(Method->currentText());
    typed.decision = fromQ(Decision->currentText());
    // Only the posterior has a prior; a width left typed for another method is not read.
    if (PriorWidth->isEnabled()) typed.prior_width = fromQ(PriorWidth->text());
    CalibrationSettings s;
    try {
        s = calibrationOf(typed);
    } catch (const SettingError& e) {
        static const std::pair<const char*, const char*> LABELS[] = {
            {"calibration", "Calibration years"}, {"verification", "Verification years"}, {"prior_width", "Prior width"}};
        std::string label = e.field();
        for (const auto& [field, caption] : LABELS)
            if (e.field() == field) label = caption;
        throw InputError(label + (e.namesValue() ? ":" : "") + e.rest());
    }
    // The others stay where the trackbars stand.
    for (const Tunable& t : TUNABLES)
        if (st_.*t.mark) s.tuned.emplace_back(std::string(t.key), st_.*t.value);
    s.soilMelting = st_.K1 == 1;
    s.meanRates = st_.MEAN_RATES == 1;
    return s;
}

void CalibrationPanel::StartClick() {
    guarded(this, dialogs_, [&] {
        if (running()) return;
        const PreparedSite* site = hooks_.site ? hooks_.site() : nullptr;
        if (!site) throw InputError("Press CALCULATION on \"Open Data\" first: the calibration fits the site calculated there");
        const CalibrationSettings settings = settingsFromFields();
        if (!calibrate_) calibrate_ = hooks_.load();
        // The worker has its own copy of the site: the window may prepare another meanwhile.
        auto ownSite = std::make_shared<const PreparedSite>(*site);
        result_.reset();
        for (int row = 0; row < Parameters->rowCount(); ++row) clearFit(row);
        notes_.clear();
        Statistics->clear();
        Plot->clear();
        Figures->setCurrentWidget(Plot);
        // The plot follows the fit itself: the folds' fits and the ranges
        // after it have best r of their own, which the progress bar counts.
        const long planned = settings.budget;  // every run of the calibration
        Plot->budget_ = runShares(settings.budget, settings.folds).fit;
        Progress->setRange(0, static_cast<int>(std::min<long>(planned, std::numeric_limits<int>::max())));
        Progress->setValue(0);
        Status->setText(QStringLiteral("starting"));
        stop_.store(false);
        setRunning(true);
        const CalibrateFunction calibrate = calibrate_;
        worker_ = std::thread([this, calibrate, settings, ownSite] {
            std::shared_ptr<CalibrationResult> result;
            std::string error;
            try {
                result = std::make_shared<CalibrationResult>(
                    calibrate(*ownSite, settings, &stop_, [this](const CalibrationProgress& p) {
                        QMetaObject::invokeMethod(this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
                    }));
            } catch (const std::exception& e) {
                error = e.what();
            }
            QMetaObject::invokeMethod(this, [this, result, error] { finished(result, error); }, Qt::QueuedConnection);
        });
    });
}

void CalibrationPanel::CancelClick() {
    if (running() && !stop_.exchange(true))
        Status->setText(Status->text() + (studyRunning_ ? QStringLiteral(" - stopping, keeping the cases finished")
                                                        : QStringLiteral(" - stopping, keeping the best so far")));
}

void CalibrationPanel::showProgress(const CalibrationProgress& p) {
    if (!running() || studyRunning_) return;
    if (!p.note.empty()) notes_ += toQ(windowWords(p.note)) + QStringLiteral("\n");
    if (!notes_.isEmpty()) Statistics->setText(notes_);
    Progress->setRange(0, static_cast<int>(std::min<long>(p.budget, std::numeric_limits<int>::max())));
    Progress->setValue(static_cast<int>(std::min(p.runs, p.budget)));
    const double left = secondsLeft(p.seconds, static_cast<double>(p.runs), static_cast<double>(p.budget));
    Status->setText(QStringLiteral("%1: %2 of %3 runs, best r %4, %5 s, about %6 s left")
                        .arg(toQ(p.phase))
                        .arg(p.runs)
                        .arg(p.budget)
                        .arg(std::isfinite(p.bestR) ? QString::number(p.bestR, 'f', 4) : QStringLiteral("-"))
                        .arg(p.seconds, 0, 'f', 1)
                        .arg(left, 0, 'f', 0));
    if (p.phase == "fit") {
        // The fit stays within its share; the axis still never cuts a point off.
        Plot->budget_ = std::max(Plot->budget_, p.runs);
        Plot->add(p.runs, p.bestR);
    }
}

void CalibrationPanel::finished(std::shared_ptr<CalibrationResult> result, const std::string& error) {
    worker_.join();
    if (result) result_ = *result;
    setRunning(false);
    if (!result) {
        Status->setText(QStringLiteral("not calibrated"));
        dialogs_.errorDialog(this, error);
        return;
    }
    Progress->setValue(Progress->maximum());
    Status->setText(QStringLiteral("%1 runs in %2 s%3")
                        .arg(result->runs)
                        .arg(result->seconds, 0, 'f', 1)
                        .arg(result->stopped ? QStringLiteral(", stopped: the best so far") : QString()));
    // A row left out of the fit keeps the value its trackbar stands at.
    for (int row = 0; row < Parameters->rowCount(); ++row) clearFit(row);
    std::string climate;  // the climate's P27, P28: no trackbar, no row; said below the figures
    for (const ParameterResult& p : result->parameters) {
        if (p.trackBar == 0) {
            climate += climateLine(p);
            continue;
        }
        const int row = static_cast<int>(&trackBarRule(p.trackBar) - TRACKBAR_RULES.data());
        Parameters->item(row, START)->setText(valueText(p.start));
        Parameters->item(row, BEST)->setText(valueText(p.best));
        if (p.rangeOf == "not computed") Parameters->item(row, RANGE)->setText(QStringLiteral("not computed"));
        else
            Parameters->item(row, RANGE)->setText(valueText(p.low) + QStringLiteral(" .. ") + valueText(p.high) +
                                                  (p.rangeOf == "fit not kept" ? QStringLiteral(" (of the fit not kept)") : QString()));
        QString note = p.rangeOf == "not computed" ? QStringLiteral("not computed")
                       : p.identifiable            ? QStringLiteral("yes")
                                                   : QStringLiteral("not identifiable");
        if (p.freed) note += QStringLiteral(", fitted");
        if (p.freed && p.atLimit) note += p.atLimit < 0 ? QStringLiteral(", at the lower limit") : QStringLiteral(", at the upper limit");
        Parameters->item(row, IDENTIFIABLE)->setText(note);
    }
    // The label says what the table says: the answer's calibration r, and
    // where the start was kept, the best the fit reached beside it.
    const double fitBest = Plot->points_.empty() ? std::nan("") : Plot->points_.back().second;
    Plot->answer_ = result->keptStart
                        ? QStringLiteral("answer r %1 (starting set kept; the fit reached %2)")
                              .arg(result->best.calibration.r, 0, 'f', 4)
                              .arg(fitBest, 0, 'f', 4)
                        : QStringLiteral("answer r %1").arg(result->best.calibration.r, 0, 'f', 4);
    Plot->update();
    std::string text = calibrationStatistics(*result) + climate;
    for (const std::string& n : result->notes) text += "note: " + windowWords(n) + "\n";
    Statistics->setText(toQ(text));
}

PseudoProxySettings CalibrationPanel::studySettingsFromFields() const {
    PseudoProxySettings s;
    s.cases = StudyCases->value();
    s.moved = StudyMoved->value();
    s.bothHalves = StudyBothHalves->isChecked();
    const std::string noise = fromQ(StudyNoiseR->text().trimmed());
    if (!noise.empty()) {
        // Typed with the point or the window's decimal comma.
        std::string point = noise;
        for (char& c : point)
            if (c == ',') c = '.';
        const std::optional<double> r = parseRealToken(point);
        if (!r || !(*r > 0 && *r < 1))
            throw InputError("Noise r: \"" + noise + "\" is not an r between 0 and 1; leave it blank for the default");
        s.noiseR = *r;
    }
    return s;
}

void CalibrationPanel::StudyClick() {
    guarded(this, dialogs_, [&] {
        if (running()) return;
        const PreparedSite* site = hooks_.site ? hooks_.site() : nullptr;
        if (!site) throw InputError("Press CALCULATION on \"Open Data\" first: the study runs on the site calculated there");
        // Exactly what START would fit with.
        const CalibrationSettings settings = settingsFromFields();
        PseudoProxySettings study = studySettingsFromFields();
        study.threads = settings.threads;
        if (!studyFunction_) studyFunction_ = hooks_.loadStudy();
        auto ownSite = std::make_shared<const PreparedSite>(*site);
        study_.reset();
        Recovery->setRowCount(0);
        Figures->setCurrentWidget(Recovery);  // the last fit's plot is not the study's
        Statistics->clear();
        const int cases = study.cases * (study.bothHalves ? 2 : 1);
        Progress->setRange(0, cases);
        Progress->setValue(0);
        Status->setText(QStringLiteral("pseudo-proxy study: 0 of %1 cases").arg(cases));
        stop_.store(false);
        studyRunning_ = true;
        setRunning(true);
        const PseudoProxyFunction run = studyFunction_;
        worker_ = std::thread([this, run, settings, study, ownSite] {
            std::shared_ptr<PseudoProxyStudy> done;
            std::string error;
            try {
                done = std::make_shared<PseudoProxyStudy>(run(*ownSite, settings, study, &stop_, [this](const PseudoProxyProgress& p) {
                    QMetaObject::invokeMethod(this, [this, p] { showStudyProgress(p); }, Qt::QueuedConnection);
                }));
            } catch (const std::exception& e) {
                error = e.what();
            }
            QMetaObject::invokeMethod(this, [this, done, error] { studyFinished(done, error); }, Qt::QueuedConnection);
        });
    });
}

void CalibrationPanel::showStudyProgress(const PseudoProxyProgress& p) {
    if (!running() || !studyRunning_) return;
    Progress->setRange(0, p.cases);
    Progress->setValue(p.done);
    const double left = secondsLeft(p.seconds, p.done, p.cases);
    Status->setText(QStringLiteral("pseudo-proxy study: %1 of %2 cases, %3 s, about %4 s left%5")
                        .arg(p.done)
                        .arg(p.cases)
                        .arg(p.seconds, 0, 'f', 1)
                        .arg(left, 0, 'f', 0)
                        .arg(stop_.load() ? QStringLiteral(" - stopping, keeping the cases finished") : QString()));
}

void CalibrationPanel::studyFinished(std::shared_ptr<PseudoProxyStudy> done, const std::string& error) {
    worker_.join();
    studyRunning_ = false;
    setRunning(false);
    if (!done) {
        Status->setText(QStringLiteral("no pseudo-proxy study"));
        dialogs_.errorDialog(this, error);
        return;
    }
    study_ = *done;
    const int planned = Progress->maximum();
    Progress->setValue(static_cast<int>(done->cases.size()));
    Status->setText(done->stopped ? QStringLiteral("pseudo-proxy study stopped: %1 of %2 cases finished, %3 s")
                                        .arg(done->cases.size())
                                        .arg(planned)
                                        .arg(done->seconds, 0, 'f', 1)
                                  : QStringLiteral("pseudo-proxy study: %1 cases in %2 s").arg(done->cases.size()).arg(done->seconds, 0, 'f', 1));
    // One row per free parameter: how often the truths moved it, how often
    // the fit found it, how often the fit moved it where no truth had.
    Recovery->setRowCount(done->cases.empty() ? 0 : static_cast<int>(done->parameters.size()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(Recovery->rowCount()); ++i) {
        const PseudoProxyParameter& p = done->parameters[i];
        const int row = static_cast<int>(i);
        QTableWidgetItem* key = cell(toQ(p.key));
        key->setToolTip(toQ(parameterLabel(describeParameter(p.key))));
        Recovery->setItem(row, 0, key);
        Recovery->setItem(row, 1, cell(QString::number(p.movedInTruth)));
        Recovery->setItem(row, 2, cell(QString::number(p.recovered)));
        Recovery->setItem(row, 3, cell(QString::number(p.movedWrongly)));
        Recovery->setItem(row, 4, cell(p.movedInTruth == 0 ? QStringLiteral("not tried")
                                       : pinnedDown(p)     ? QStringLiteral("yes")
                                                           : QStringLiteral("no")));
        for (int c = 1; c <= 3; ++c) Recovery->item(row, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Figures->setCurrentWidget(Recovery);
    Statistics->setText(toQ(windowWords(pseudoProxyHeadlines(*done) + pseudoProxyPinnedDown(*done))));
}

void CalibrationPanel::ApplyClick() {
    guarded(this, dialogs_, [&] {
        if (running() || !result_) return;
        applyTunedValues(st_, result_->bestTuned);
        if (hooks_.applied) hooks_.applied();
    });
}

void CalibrationPanel::forget() {
    if (running()) return;  // CALCULATION, which opens another file, waits for the fit
    result_.reset();
    notes_.clear();
    for (int row = 0; row < Parameters->rowCount(); ++row) clearFit(row);
    Statistics->clear();
    Plot->clear();
    study_.reset();
    Recovery->setRowCount(0);
    Figures->setCurrentWidget(Plot);
    Status->setText(QStringLiteral("not calibrated"));
    setRunning(false);
}

void CalibrationPanel::clearFit(int row) {
    for (int c = BEST; c < COLUMNS; ++c) Parameters->item(row, c)->setText(QString());
}

void CalibrationPanel::tickChanged(QTableWidgetItem* item) {
    if (item->column() != KEY) return;
    const auto row = static_cast<std::size_t>(item->row());
    const bool ticked = item->checkState() == Qt::Checked;
    if (row >= ticked_.size() || ticked_[row] == ticked) return;
    ticked_[row] = ticked;
    clearFit(item->row());
}

void CalibrationPanel::TickAllClick(bool ticked) {
    for (int row = 0; row < Parameters->rowCount(); ++row)
        Parameters->item(row, KEY)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void CalibrationPanel::setRunning(bool running) {
    StartButton->setEnabled(!running);
    StudyButton->setEnabled(!running);
    CancelButton->setEnabled(running);
    ApplyButton->setEnabled(!running && result_.has_value());
    Parameters->setEnabled(!running);
    FreeOffset->setEnabled(!running);
    FreeFactor->setEnabled(!running);
    Decision->setEnabled(!running);
    PriorWidth->setEnabled(!running && Method->currentText() == QStringLiteral("posterior"));
    TickAllButton->setEnabled(!running);
    UntickAllButton->setEnabled(!running);
    if (hooks_.runningChanged) hooks_.runningChanged(running);
}

}  // namespace arbolab
