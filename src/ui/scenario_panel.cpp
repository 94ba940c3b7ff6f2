#include "ui/scenario_panel.hpp"

#include <QGridLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "calibrate/site_settings.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "plots/figure_render.hpp"
#include "run/tunables.hpp"
#include "scenario/scenario_figures.hpp"
#include "scenario/scenario_table.hpp"

namespace arbolab {

void SurfaceImage::mousePressEvent(QMouseEvent* event) {
    if (clicked) clicked(event->position().x() / pixelsPerMm, event->position().y() / pixelsPerMm);
}

namespace {

QLabel* caption(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

ScenarioPanel::ScenarioPanel(RunState& state, Dialogs& dialogs, Hooks hooks, QWidget* parent)
    : QWidget(parent), st_(state), dialogs_(dialogs), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("Scenarios"));
    auto* grid = new QGridLayout(this);
    Edit1 = new QLineEdit(QStringLiteral("-2,-1,0,1,2,3,4"), this);
    Edit2 = new QLineEdit(QStringLiteral("0.6,0.8,1,1.2,1.4"), this);
    Edit3 = new QLineEdit(this);
    Edit3->setPlaceholderText(QStringLiteral("the whole year, or 6-8, 12-2, 7"));
    Button1 = new QPushButton(QStringLiteral("RUN SCENARIOS"), this);
    Image1 = new SurfaceImage;
    Image1->setParent(this);
    Image1->setMinimumSize(680, 440);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4 = new QLabel(QStringLiteral("After CALCULATION, RUN SCENARIOS runs the site under each shift and factor; "
                                       "a click on a cell shows its run in the graph window."), this);
    Label4->setWordWrap(true);
    for (auto [w, name] : {std::pair<QWidget*, const char*>{Edit1, "Edit1"}, {Edit2, "Edit2"}, {Edit3, "Edit3"},
                           {Button1, "Button1"}, {Image1, "Image1"}, {Label4, "Label4"}})
        w->setObjectName(QString::fromLatin1(name));
    grid->addWidget(caption("Temperature shifts (°C)", this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(caption("Precipitation factors", this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(caption("Months", this), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Button1, 0, 2, 3, 1);
    grid->addWidget(Label4, 3, 0, 1, 3);
    grid->addWidget(Image1, 4, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    Image1->clicked = [this](double x, double y) { surfaceClick(x, y); };
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void ScenarioPanel::Button1Click() {
    const PreparedSite* site = hooks_.site ? hooks_.site() : nullptr;
    if (!site) {
        dialogs_.errorDialog(this, "Press CALCULATION on \"Open Data\" first: the scenarios run its site");
        return;
    }
    try {
        ScenarioSettings s;
        s.deltaT = parseDeltaList(listItems(Edit1->text().toStdString()), "Temperature shifts");
        s.precipFactor = parseDeltaList(listItems(Edit2->text().toStdString()), "Precipitation factors");
        checkPrecipitationFactors(s.precipFactor);
        if (!Edit3->text().trimmed().isEmpty()) s.months = parseMonths(Edit3->text().trimmed().toStdString());
        // The set the trackbars stand at.
        for (const Tunable& t : TUNABLES)
            if (st_.*t.mark) s.tuned.emplace_back(std::string(t.key), st_.*t.value);
        s.soilMelting = st_.K1 != 0;
        s.meanRates = st_.MEAN_RATES != 0;
        outcome_ = runScenarios(*site, s);
    } catch (const std::exception& e) {
        dialogs_.errorDialog(this, e.what());
        return;
    }
    const Figure f = responseSurfaceFigure(*outcome_);
    const std::string svg = renderFigure(f, FigureFormat::Svg);
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QImage image(static_cast<int>(f.width * Image1->pixelsPerMm), static_cast<int>(f.height * Image1->pixelsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    Image1->setPixmap(QPixmap::fromImage(image));
    Label4->setText(QString::fromStdString(std::to_string(outcome_->scenarios.size()) +
                                           " scenarios run; click a cell to show its run in the graph window"));
}

void ScenarioPanel::surfaceClick(double x, double y) {
    if (!outcome_) return;
    const std::optional<std::size_t> i = surfaceCellAt(*outcome_, x, y);
    if (!i) return;
    const DeltaChange& d = outcome_->scenarios[*i];
    try {
        if (hooks_.show) hooks_.show(d);
    } catch (const std::exception& e) {
        dialogs_.errorDialog(this, e.what());
        return;
    }
    Label4->setText(QString::fromStdString("In the graph window: \u0394T " + shortestRoundTrip(d.deltaT) + " \u00b0C, precipitation \u00d7 " +
                                           shortestRoundTrip(d.precipFactor) + (d.months.wholeYear() ? "" : " in months " + d.months.text()) +
                                           ", beside the run before it"));
}

}  // namespace arbolab
