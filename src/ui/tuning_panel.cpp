#include "ui/tuning_panel.hpp"

#include <QFont>
#include <QSignalBlocker>

#include "platform/event_guard.hpp"
#include "platform/number_text.hpp"
#include "platform/qt_text.hpp"
#include "platform/truncate.hpp"
#include "platform/run_state.hpp"
#include "run/parameter_table.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

// The tag's top below its label's: the gap between a name and its trackbar.
constexpr int TAG_OFFSET = 13;

}  // namespace

TuningPanel::TuningPanel(RunState& state, Dialogs& dialogs, std::function<std::string()> recalculate,
                         QWidget* parent)
    : QWidget(parent), st_(state), dialogs_(dialogs), recalculate_(std::move(recalculate)) {
    setObjectName(QStringLiteral("TuningPanel"));
    // The soil-melting group reaches down to pixel 849.
    resize(1074, 872);
    setMinimumSize(1074, 872);
    // The labels were laid out for a small dialog font; at the desktop's
    // usual size the long ones run into their right-hand neighbours.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    Label4 = new QLabel(toQ(LAST_CHANGED_INITIAL), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont font(QStringLiteral("Arial Unicode MS"));
    font.setPixelSize(16);
    Label4->setFont(font);
    Label4->move(192, 20);
    Label4->adjustSize();

    QFont tagFont = small;
    tagFont.setPointSizeF(7);
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        auto* label = new QLabel(toQ(rule.initialCaption), this);
        label->setObjectName(QStringLiteral("Label%1").arg(rule.labelNumber));
        label->move(rule.labelLeft, rule.labelTop);
        label->adjustSize();
        labels_[rule.number] = label;

        // Between the name and the trackbar, in a smaller font.
        auto* tag = new QLabel(this);
        tag->setObjectName(QStringLiteral("Tag%1").arg(rule.number));
        tag->setFont(tagFont);
        tag->setTextFormat(Qt::RichText);
        tag->move(rule.labelLeft, rule.labelTop + TAG_OFFSET);
        tags_[rule.number] = tag;

        auto* bar = new TrackBar(rule.min, rule.max, rule.start, this);
        bar->setObjectName(QStringLiteral("TrackBar%1").arg(rule.number));
        bar->setGeometry(rule.left, rule.top, rule.width, 25);
        trackBars_[rule.number] = bar;

        const TrackBarRule* r = &rule;
        connect(bar, &TrackBar::changed, this, [this, r](int p) { change(*r, p); });
        connect(bar, &TrackBar::mouseReleased, this, [this, r] { release(r); });
        // The solar coefficient's key release starts no run.
        if (rule.number != 25) connect(bar, &TrackBar::keyReleased, this, [this, r] { release(r); });
    }

    // Keyboard order: TrackBar1 … TrackBar20, then TrackBar25.
    for (std::size_t i = 0; i + 1 < TRACKBAR_RULES.size(); ++i)
        setTabOrder(trackBars_[TRACKBAR_RULES[i].number], trackBars_[TRACKBAR_RULES[i + 1].number]);

    Panel1 = new Panel(QStringLiteral("Soil Melting"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(16, 600, 448, 280);
    Panel1->raise();

    ClearMarksButton = new QPushButton(QStringLiteral("Clear tuned marks"), this);
    ClearMarksButton->setObjectName(QStringLiteral("ClearMarksButton"));
    ClearMarksButton->setToolTip(QStringLiteral(
        "Every parameter takes the parameter file's value again; the period is calculated again"));
    ClearMarksButton->adjustSize();
    ClearMarksButton->move(688, 14);
    connect(ClearMarksButton, &QPushButton::clicked, this, [this] { ClearMarksClick(); });
    MarksLegend = new QLabel(QStringLiteral("<b style=\"color:#000080\">tuned</b>: the trackbar's value is used "
                                            "instead of the parameter file's"),
                             this);
    MarksLegend->setObjectName(QStringLiteral("MarksLegend"));
    MarksLegend->setFont(tagFont);
    MarksLegend->move(688, 44);
    MarksLegend->adjustSize();
    showMarks();
}

void TuningPanel::showMark(const TrackBarRule& rule) {
    const bool tuned = st_.*tunableOf(rule).mark;
    const ParameterDescription& p = describeParameter(rule.key);
    // "P1 · °C": the key --tuned and --free take, and the unit of the value.
    const std::string unit = p.unit == "1" ? "dimensionless" : std::string(p.unit);
    QString text = QStringLiteral("<span style=\"color:#505050\">%1 \u00b7 %2</span>")
                       .arg(toQ(rule.key), toQ(unit).toHtmlEscaped());
    if (tuned) text += QStringLiteral(" <b style=\"color:#000080\">tuned</b>");
    QLabel* tag = tags_[rule.number];
    tag->setText(text);
    const std::string span = formatGeneral(p.low, 6, '.') + " to " + formatGeneral(p.high, 6, '.') + " " + unit +
                             ", step " + formatGeneral(p.step, 6, '.') +
                             (p.unit == "v/vs" ? " (v/vs: soil moisture relative to saturated soil)" : "");
    // Rich text, so the tooltip wraps its long lines.
    tag->setToolTip(QStringLiteral("<p>%1</p><p>%2</p><p>%3</p>")
                        .arg(toQ(p.meaning).toHtmlEscaped(), toQ(span).toHtmlEscaped(),
                             tuned ? QStringLiteral("Tuned: the trackbar's value replaces the parameter file's on every run.")
                                   : QStringLiteral("The run takes the parameter file's value.")));
    tag->adjustSize();
}

void TuningPanel::showMarks() {
    for (const TrackBarRule& rule : TRACKBAR_RULES) showMark(rule);
}

void TuningPanel::writeCaption(const TrackBarRule& rule, int position, double value) {
    const Tunable& t = tunableOf(rule);
    labels_[rule.number]->setText(
        toQ(changeCaption(rule, position, value, st_.*t.previous, st_.DECIMAL_SEPARATOR)));
    labels_[rule.number]->adjustSize();
}

void TuningPanel::change(const TrackBarRule& rule, int p) {
    TrackBar* bar = trackBars_[rule.number];
    // The four temperatures keep T1 <= T2 <= T3 <= T4 on the panel: each of
    // T2..T4 pushes itself above its left neighbour, re-entering this
    // handler once for the pushed position.
    switch (rule.number) {
        case 1:
            st_.P1_TB = p;
            writeCaption(rule, p, p);
            st_.P1_TB_L = true;
            showMark(rule);
            return;
        case 2:
            writeCaption(rule, bar->position(), bar->position());
            st_.P2_TB_L = true;
            if (trackBars_[1]->position() > bar->position()) bar->setPosition(truncToInt(st_.P1_TB) + 1);
            st_.P2_TB = bar->position();
            showMark(rule);
            return;
        case 3:
            st_.P3_TB = p;
            if (trackBars_[2]->position() > bar->position()) bar->setPosition(truncToInt(st_.P2_TB) + 1);
            writeCaption(rule, bar->position(), bar->position());
            st_.P3_TB_L = true;
            showMark(rule);
            return;
        case 4:
            st_.P3_TB = trackBars_[3]->position();
            if (trackBars_[3]->position() > bar->position()) bar->setPosition(truncToInt(st_.P3_TB) + 1);
            writeCaption(rule, bar->position(), bar->position());
            st_.P4_TB_L = true;
            st_.P4_TB = bar->position();
            showMark(rule);
            return;
        default: {
            const Tunable& t = tunableOf(rule);
            st_.*t.mark = true;
            st_.*t.value = rule.value(p);
            writeCaption(rule, p, st_.*t.value);
            showMark(rule);
        }
    }
}

void TuningPanel::positionTrackBars() {
    for (const TrackBarRule& rule : TRACKBAR_RULES)
        trackBars_[rule.number]->setPosition(rule.position(st_.*tunableOf(rule).value));
    showMarks();  // marks set from outside (APPLY) show too
}

void TuningPanel::recalculate() { release(nullptr); }

void TuningPanel::resetToStart() {
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        st_.*tunableOf(rule).mark = false;
        TrackBar* bar = trackBars_[rule.number];
        const QSignalBlocker quiet(bar);
        bar->setPosition(rule.start);
        labels_[rule.number]->setText(toQ(rule.initialCaption));
        labels_[rule.number]->adjustSize();
    }
    Label4->setText(toQ(LAST_CHANGED_INITIAL));
    Label4->adjustSize();
    showMarks();
}

void TuningPanel::ClearMarksClick() {
    for (const Tunable& t : TUNABLES) st_.*t.mark = false;
    showMarks();
    if (marksCleared) marksCleared();
    if (st_.EDIT1TEXT.empty()) return;  // nothing ran yet: nothing to show
    std::string problem;
    if (!guarded(this, dialogs_, [&] { problem = recalculate_(); })) return;
    // Each trackbar where its value stands, unmarked: the file's value, not
    // its step, stays in use until the trackbar is moved.
    for (const TrackBarRule& rule : TRACKBAR_RULES) {
        TrackBar* bar = trackBars_[rule.number];
        {
            const QSignalBlocker quiet(bar);
            bar->setPosition(rule.position(st_.*tunableOf(rule).value));
        }
        writeCaption(rule, bar->position(), rule.value(bar->position()));
    }
    if (!problem.empty()) dialogs_.errorDialog(this, problem);
}

void TuningPanel::release(const TrackBarRule* rule) {
    std::string problem;
    const bool ran = guarded(this, dialogs_, [&] {
        problem = recalculate_();
        if (rule && !rule->lastChanged.empty()) {
            Label4->setText(toQ(rule->lastChanged));
            Label4->adjustSize();
        }
    });
    if (ran && !problem.empty()) dialogs_.errorDialog(this, problem);
}

}  // namespace arbolab
