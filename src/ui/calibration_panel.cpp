#include "ui/calibration_panel.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/event_guard.hpp"
#include "platform/seconds_left.hpp"
#include "platform/number_text.hpp"
#include "platform/qt_text.hpp"
#include "run/parameter_table.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

enum Column { KEY, NAME, START, BEST, RANGE, IDENTIFIABLE, COLUMNS };

QString valueText(double v) { return std::isnan(v) ? QStringLiteral("-") : toQ(formatGeneral(v, 6, '.')); }

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

BestRPlot::BestRPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BestRPlot"));
    setMinimumSize(260, 120);
}

void BestRPlot::clear() {
    points_.clear();
    update();
}

void BestRPlot::add(long runs, double bestR) {
    if (!std::isfinite(bestR)) return;
    points_.emplace_back(runs, bestR);
    update();
}

void BestRPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (points_.empty()) return;
    // r from its lowest so far to 1, runs from 0 to the budget.
    double low = points_.front().second;
    for (const auto& pt : points_) low = std::min(low, pt.second);
    low = std::floor(low * 10) / 10;
    const double w = width() - 8, h = height() - 8;
    auto at = [&](long runs, double r) {
        return QPointF(4 + w * static_cast<double>(runs) / static_cast<double>(std::max(1L, budget_)),
                       4 + h * (1 - (r - low) / std::max(1e-9, 1 - low)));
    };
    QPainterPath path(at(points_.front().first, points_.front().second));
    for (const auto& pt : points_) path.lineTo(at(pt.first, pt.second));
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignTop | Qt::AlignLeft,
               QStringLiteral("best r %1").arg(points_.back().second, 0, 'f', 4));
    p.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignBottom | Qt::AlignLeft, QString::number(low, 'f', 1));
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
    grid->addWidget(Parameters, 0, 0, 9, 1);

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
    for (const char* m : {"sparse", "shrunk", "forward", "full", "start"}) Method->addItem(QString::fromLatin1(m));
    Method->setToolTip(QStringLiteral("sparse: moves only the parameters the data ask for (the default); shrunk: every "
                                      "parameter, each kept near its start; forward: one parameter at a time; full: every "
                                      "parameter, no restraint; start: no fit"));
    labelled(3, "Method", Method);

    StartButton = new QPushButton(QStringLiteral("START"), this);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    CancelButton = new QPushButton(QStringLiteral("CANCEL"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ApplyButton = new QPushButton(QStringLiteral("APPLY"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    grid->addWidget(StartButton, 4, 1);
    grid->addWidget(CancelButton, 4, 2);
    grid->addWidget(ApplyButton, 5, 1);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    grid->addWidget(Progress, 6, 1, 1, 2);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    grid->addWidget(Status, 7, 1, 1, 2);
    Plot = new BestRPlot(this);
    grid->addWidget(Plot, 8, 1, 1, 2);

    Statistics = new QLabel(this);
    Statistics->setObjectName(QStringLiteral("Statistics"));
    Statistics->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(Statistics, 9, 0, 1, 3);
    grid->setColumnStretch(0, 1);

    connect(StartButton, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyClick(); });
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
    CalibrationSettings s;
    for (std::size_t i = 0; i < TRACKBAR_RULES.size(); ++i)
        if (Parameters->item(static_cast<int>(i), KEY)->checkState() == Qt::Checked)
            s.freeKeys.emplace_back(TRACKBAR_RULES[i].key);
    if (s.freeKeys.empty()) throw InputError("Choose at least one parameter to fit");
    // The others stay where the trackbars stand.
    for (const Tunable& t : TUNABLES)
        if (st_.*t.mark) s.tuned.emplace_back(std::string(t.key), st_.*t.value);
    s.soilMelting = st_.K1 == 1;
    s.meanRates = st_.MEAN_RATES == 1;
    const std::string calibration = fromQ(CalibrationYears->text().trimmed());
    const std::string verification = fromQ(VerificationYears->text().trimmed());
    if (!calibration.empty()) {
        s.calibration = parseYearRange(calibration);
        if (!s.calibration) throw InputError("Calibration years: expected Y1-Y2, got \"" + calibration + "\"");
    }
    s.noVerification = verification == "none";
    if (!verification.empty() && !s.noVerification) {
        s.verification = parseYearRange(verification);
        if (!s.verification) throw InputError("Verification years: expected Y1-Y2 or none, got \"" + verification + "\"");
    }
    s.budget = Budget->value();
    s.method = fromQ(Method->currentText());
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
        notes_.clear();
        Statistics->clear();
        Plot->clear();
        // The fit and each fold of the cross-validation; the progress reports the whole.
        const long planned = settings.budget * (settings.folds + 1);
        Plot->budget_ = planned;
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
    if (running()) {
        stop_.store(true);
        Status->setText(Status->text() + QStringLiteral(" - stopping, keeping the best so far"));
    }
}

void CalibrationPanel::showProgress(const CalibrationProgress& p) {
    if (!running()) return;
    if (!p.note.empty()) notes_ += toQ(p.note) + QStringLiteral("\n");
    if (!notes_.isEmpty()) Statistics->setText(notes_);
    Progress->setRange(0, static_cast<int>(std::min<long>(p.budget, std::numeric_limits<int>::max())));
    Progress->setValue(static_cast<int>(std::min(p.runs, p.budget)));
    Plot->budget_ = p.budget;
    const double left = secondsLeft(p.seconds, static_cast<double>(p.runs), static_cast<double>(p.budget));
    Status->setText(QStringLiteral("%1: %2 of %3 runs, best r %4, %5 s, about %6 s left")
                        .arg(toQ(p.phase))
                        .arg(p.runs)
                        .arg(p.budget)
                        .arg(std::isfinite(p.bestR) ? QString::number(p.bestR, 'f', 4) : QStringLiteral("-"))
                        .arg(p.seconds, 0, 'f', 1)
                        .arg(left, 0, 'f', 0));
    Plot->add(p.runs, p.bestR);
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
    Plot->add(result->runs, result->best.calibration.r);
    for (int row = 0; row < Parameters->rowCount(); ++row)
        for (int c = START; c < COLUMNS; ++c) Parameters->item(row, c)->setText(QString());
    for (const ParameterResult& p : result->parameters) {
        const int row = static_cast<int>(&trackBarRule(p.trackBar) - TRACKBAR_RULES.data());
        Parameters->item(row, START)->setText(valueText(p.start));
        Parameters->item(row, BEST)->setText(valueText(p.best));
        Parameters->item(row, RANGE)->setText(valueText(p.low) + QStringLiteral(" .. ") + valueText(p.high));
        QString note = p.identifiable ? QStringLiteral("yes") : QStringLiteral("not identifiable");
        if (p.freed) note += QStringLiteral(", fitted");
        if (p.freed && p.atLimit) note += p.atLimit < 0 ? QStringLiteral(", at the lower limit") : QStringLiteral(", at the upper limit");
        Parameters->item(row, IDENTIFIABLE)->setText(note);
    }
    std::string text = calibrationStatistics(*result);
    for (const std::string& n : result->notes) text += "note: " + n + "\n";
    Statistics->setText(toQ(text));
}

void CalibrationPanel::ApplyClick() {
    guarded(this, dialogs_, [&] {
        if (running() || !result_) return;
        applyTunedValues(st_, result_->bestTuned);
        if (hooks_.applied) hooks_.applied();
    });
}

void CalibrationPanel::setRunning(bool running) {
    StartButton->setEnabled(!running);
    CancelButton->setEnabled(running);
    ApplyButton->setEnabled(!running && result_.has_value());
    Parameters->setEnabled(!running);
    if (hooks_.runningChanged) hooks_.runningChanged(running);
}

}  // namespace arbolab
