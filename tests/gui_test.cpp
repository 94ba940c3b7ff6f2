// The windows, offscreen: the tuning panel's rules on real trackbars, the
// commands, the live recalculation, the graph window and its pixels.
#include <QApplication>
#include <QMouseEvent>
#include <QDir>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "io/parameter_file.hpp"
#include "platform/dialogs.hpp"
#include "platform/file_io.hpp"
#include "platform/qimage_canvas.hpp"
#include "platform/number_text.hpp"
#include "platform/qt_text.hpp"
#include "plots/figures.hpp"
#include "plots/graphunit.hpp"
#include "plots/plots.hpp"
#include "run/commands.hpp"
#include "platform/run_state.hpp"
#include "run/sample_generator.hpp"
#include "calibrate/calibration.hpp"
#include "calibrate/objective.hpp"
#include "run/tuning_rules.hpp"
#include "run/site_inputs.hpp"
#include "ui/scenario_panel.hpp"
#include "io/calendar.hpp"
#include "io/station/station_forms.hpp"
#include "calibrate/site_run.hpp"
#include "ui/mainunit.hpp"
#include "ui/window_words.hpp"
#include "run/tuning_rules.hpp"

using namespace arbolab;

namespace {

// Answers every dialog from the test and remembers what was shown.
struct FakeDialogs : Dialogs {
    std::vector<std::string> boxes;   // "caption|text"
    std::vector<std::string> errors;  // error dialog texts
    std::optional<std::string> openAnswer, saveAnswer;
    Answer boxAnswer = Answer::Ok;
    Buttons lastButtons = Buttons::Ok;
    Answer messageBox(QWidget*, const std::string& text, const std::string& caption, Buttons buttons) override {
        boxes.push_back(caption + "|" + text);
        lastButtons = buttons;
        return boxAnswer;
    }
    void errorDialog(QWidget*, const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> openFile(QWidget*, const FileDialogForm&) override { return openAnswer; }
    std::optional<std::string> saveFile(QWidget*, const FileDialogForm&) override { return saveAnswer; }
    std::vector<std::vector<std::string>> choices;  // the items of each choice offered
    std::optional<int> chooseAnswer;
    std::optional<int> chooseItem(QWidget*, const std::string&, const std::string&,
                                  const std::vector<std::string>& items) override {
        choices.push_back(items);
        return chooseAnswer;
    }
    std::optional<std::string> folderAnswer;
    std::string folderStart;  // where the folder dialog opened
    std::optional<std::string> chooseFolder(QWidget*, const std::string&, const std::string& startIn) override {
        folderStart = startIn;
        return folderAnswer;
    }
    std::vector<std::string> reports;  // "title|text"
    void showReport(QWidget*, const std::string& title, const std::string& text) override {
        reports.push_back(title + "|" + text);
    }
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture line not found: " + from);
    return text.replace(at, from.size(), to);
}

}  // namespace

class GuiTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<RunState> st_;
    std::unique_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<TGraphform> graph_;
    std::unique_ptr<TMainform> main_;

    std::string path(const char* name) const { return fromQ(dir_.path()) + "/" + name; }
    TrackBar* bar(int n) const { return main_->Tuning->trackBar(n); }
    std::string caption(int n) const { return fromQ(main_->Tuning->label(n)->text()); }
    void fillSample(const char* parameters = "sample.par") {
        main_->Edit1->setText(toQ(path(parameters)));
        main_->Edit2->setText(toQ(path("site1950.cli")));
        main_->Edit5->setText(toQ(path("sample.crn")));
        main_->Edit7->setText(QStringLiteral("55.0"));
        main_->Edit8->setText(QStringLiteral("1959"));
    }
    // A 30-year sample in `site`, its files and years in Open Data: enough
    // years for a calibration's halves. Returns the folder.
    std::string fillThirtyYears(const QTemporaryDir& site) {
        SampleOptions o;
        o.years = 30;
        const std::string dir = fromQ(site.path());
        writeSampleData(dir, o);
        main_->Edit1->setText(toQ(dir + "/sample.par"));
        main_->Edit2->setText(toQ(dir + "/site1950.cli"));
        main_->Edit5->setText(toQ(dir + "/sample.crn"));
        main_->Edit7->setText(QStringLiteral("55.0"));
        main_->Edit8->setText(QStringLiteral("1979"));
        return dir;
    }
    void releaseMouse(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 12)); }
    QColor labelColour(QLabel* l) const { return l->palette().color(QPalette::WindowText); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        SampleOptions o;
        o.years = 10;
        writeSampleData(fromQ(dir_.path()), o);
        const std::string par = readWholeFile(path("sample.par"));
        // T1 between two steps, Vcr at the first position, Tbeg below the range.
        std::string odd = replaced(par, "  6.0000   1 T1", "  5.5000   1 T1");
        odd = replaced(odd, "0.10    - Vcr", "0.01    - Vcr");
        odd = replaced(odd, "120.0000  22 Tg", " 30.0000  22 Tg");
        writeFileAtomically(path("odd.par"), odd);
        // Another site's file: every value it changes lies on its trackbar's steps.
        std::string other = replaced(par, "  6.0000   1 T1", "  3.0000   1 T1");
        other = replaced(other, "  0.3000  18 W2", "  0.2000  18 W2");
        other = replaced(other, "120.0000  22 Tg", "200.0000  22 Tg");
        other = replaced(other, "  0.7000  16 C1", "  0.5000  16 C1");
        other = replaced(other, "500.0000  13 lr", "300.0000  13 lr");
        writeFileAtomically(path("other.par"), other);
    }

    void init() {
        st_ = std::make_unique<RunState>();
        dialogs_ = std::make_unique<FakeDialogs>();
        graph_ = std::make_unique<TGraphform>();
        main_ = std::make_unique<TMainform>(*st_, *graph_, *dialogs_, [] { return &calibrate; }, [] { return &pseudoProxyStudy; });
        main_->show();
    }

    void cleanup() {
        main_.reset();
        graph_.reset();
    }

    void windowsCarryTheirNamesAndDesign() {
        QCOMPARE(main_->windowTitle(), QStringLiteral("Arbolab V 1.3"));
        QCOMPARE(main_->size(), QSize(1082, 719));
        QCOMPARE(graph_->windowTitle(), QStringLiteral("Graphform"));
        QVERIFY(!graph_->isVisible());
        for (const char* name : {"Edit1", "Button7", "CheckBox2", "Memo1", "Panel2", "Label4",
                                 "TrackBar25", "Label3", "Panel1"})
            QVERIFY2(main_->findChild<QWidget*>(QString::fromLatin1(name)), name);
        for (const char* name : {"PageControl1", "Image1", "Image2", "Label1", "Label2"})
            QVERIFY2(graph_->findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(graph_->PageControl1->tabText(1), QStringLiteral("Growth rates"));
        QCOMPARE(caption(13), std::string("Fraction of precip. penetrating soil (not caught by crown) \u04211"));
        QCOMPARE(bar(19)->position(), 20);
        QCOMPARE(bar(25)->position(), 40);
        // Under each name its key and unit, the meaning in the tooltip.
        for (const auto& [n, tag, meaning] : {std::tuple{1, "P1 \u00b7 \u00b0C", "temperature response"},
                                              std::tuple{6, "P22 \u00b7 \u00b0C\u00b7d", "Growth starts"},
                                              std::tuple{20, "P13 \u00b7 mm", "root zone"},
                                              std::tuple{13, "P16 \u00b7 dimensionless", "precipitation"},
                                              std::tuple{7, "P17 \u00b7 v/vs", "soil-water response"}}) {
            QVERIFY2(main_->Tuning->tag(n)->text().contains(QString::fromUtf8(tag)), tag);
            QVERIFY2(main_->Tuning->tag(n)->toolTip().contains(QString::fromUtf8(meaning)), meaning);
        }
        QVERIFY(!main_->Panel2->isHidden());
    }

    // Pushes of the ordering rule, and the root depth shown as millimetres.
    void temperatureOrderAndRootDepth() {
        bar(1)->setPosition(12);
        QCOMPARE(st_->P1_TB, 12.0);
        bar(2)->setPosition(10);
        QCOMPARE(bar(2)->position(), 13);
        QCOMPARE(st_->P2_TB, 13.0);
        QVERIFY(caption(2).rfind("Temperature T2 13", 0) == 0);
        bar(3)->setPosition(15);
        bar(4)->setPosition(10);
        QCOMPARE(bar(4)->position(), 16);
        QCOMPARE(st_->P3_TB, 15.0);
        QCOMPARE(st_->P4_TB, 16.0);
        QVERIFY(st_->P4_TB_L);
        bar(20)->setPosition(7);
        QCOMPARE(st_->P13_TB, 350.0);
        QVERIFY(caption(20).rfind("Root depth 350 (", 0) == 0);
        bar(10)->setPosition(99);  // clamped into the range
        QCOMPARE(bar(10)->position(), 37);
        QCOMPARE(st_->P5_TB, 1.2);
    }

    // The calibration pushes T2..T4 into order as the panel pushes them:
    // the same targets, moved on the panel T1 to T4 one after the other and
    // handed to the calibration as one candidate, give the same positions
    // and the same four temperatures.
    void temperaturePushAsTheCalibrationPushes() {
        const PreparedSite site = prepareSite({path("sample.par"), path("site1950.cli"), path("sample.crn"), "55.0", "1959"}, {});
        CalibrationSettings s;
        s.freeKeys = {"P1", "P2", "P3", "P4"};
        const Objective o(site, s);
        const int targets[][4] = {{12, 10, 15, 10}, {20, 5, 5, 5}, {35, 1, 1, 1}, {3, 8, 2, 30},
                                  {1, 1, 1, 1},     {30, 30, 12, 31}, {7, 6, 6, 6}, {34, 36, 1, 38}};
        for (const auto& t : targets) {
            for (int n = 4; n >= 1; --n) bar(n)->setPosition(trackBarRule(n).max);  // in order, apart
            for (int n = 1; n <= 4; ++n) bar(n)->setPosition(t[n - 1]);
            const std::vector<std::pair<std::string, double>> fitted = o.tunedValues({t[0], t[1], t[2], t[3]});
            const std::vector<std::pair<std::string, double>> panel{
                {"P1", st_->P1_TB}, {"P2", st_->P2_TB}, {"P3", st_->P3_TB}, {"P4", st_->P4_TB}};
            QCOMPARE(fitted, panel);
            for (int n = 1; n <= 4; ++n) QCOMPARE(double(bar(n)->position()), panel[static_cast<std::size_t>(n - 1)].second);
        }
    }

    // Each position's value, as the change handler stores it, positions the
    // trackbar where it stands: positioning never moves what the user set.
    void everyPositionSurvivesItsValue() {
        for (const TrackBarRule& rule : TRACKBAR_RULES) {
            for (int p = rule.min; p <= rule.max; ++p) {
                bar(rule.number)->setPosition(p);
                const int kept = bar(rule.number)->position();
                main_->Tuning->positionTrackBars();
                QCOMPARE(bar(rule.number)->position(), kept);
                if (rule.number > 4) QCOMPARE(kept, p);
            }
        }
    }

    void calculationPositionsTheTrackBars() {
        fillSample("odd.par");
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        QCOMPARE(bar(1)->position(), 5);
        QCOMPARE(st_->P1_TB, 5.0);
        QVERIFY(st_->P1_TB_L);
        QCOMPARE(caption(1), std::string("Min temperature T1 5 (5.5)"));
        // Already at the position of their values: unmarked, captions kept.
        QCOMPARE(st_->PC1_TB, 0.01);
        QVERIFY(!st_->PC1_TB_L);
        QCOMPARE(caption(5), std::string("Critical growth rate Vcr"));
        QCOMPARE(st_->P22_TB, 30.0);
        QVERIFY(!st_->P22_TB_L);
        QVERIFY(main_->Panel2->isHidden());
        QVERIFY(!main_->Tuning->Panel1->isHidden());
        QVERIFY(graph_->isVisible());
        QCOMPARE(graph_->Label1->text(), toQ(statisticText(st_->C_COEF, st_->DECIMAL_SEPARATOR)));
        QVERIFY(graph_->Label2->text().endsWith(QLatin1Char('%')));

        // Tbeg below the range with the trackbar elsewhere: it goes to the
        // range's end and becomes the value from then on.
        bar(6)->blockSignals(true);
        bar(6)->setPosition(5);
        bar(6)->blockSignals(false);
        main_->Button7Click();
        QCOMPARE(bar(6)->position(), 1);
        QCOMPARE(st_->P22_TB, 40.0);
        QVERIFY(st_->P22_TB_L);
        // The second run used T1 = 5.
        QCOMPARE(st_->P1_TB_PREV, 5.0);
    }

    // Several chronologies in the chronology field, separated by ';': the
    // plots show the first, the site report each one's r.
    void severalChronologiesEachTheirR() {
        fillSample();
        main_->Button7Click();
        const double alone = st_->C_COEF;
        dialogs_->reports.clear();
        main_->Edit5->setText(toQ(path("sample.crn") + "; " + path("sample.crn")));
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        QCOMPARE(st_->C_COEF, alone);
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        const std::string each = "  \"" + path("sample.crn") + "\": r " + fixed(alone, 0, 3) + ", synchronicity ";
        const std::string& report = dialogs_->reports.front();
        QVERIFY2(report.find("The run against each chronology:\n" + each) != std::string::npos, report.c_str());
        QVERIFY2(report.find(each, report.find(each) + 1) != std::string::npos, report.c_str());
        fillSample();
    }

    // A fit belongs to the parameter file it was made from: after a
    // CALCULATION with another file, APPLY has nothing to put on its trackbars.
    void anotherParameterFileForgetsTheFit() {
        fillSample();
        main_->Button7Click();
        CalibrationPanel& panel = *main_->Calibration;
        panel.UntickAllButton->click();
        panel.Parameters->item(0, 0)->setCheckState(Qt::Checked);  // T1
        panel.VerificationYears->setText(QStringLiteral("none"));
        panel.Budget->setValue(40);
        panel.Folds->setValue(0);
        panel.Method->setCurrentText(QStringLiteral("full"));
        panel.StartClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
        QVERIFY(panel.result() && panel.ApplyButton->isEnabled());
        QVERIFY(!panel.Parameters->item(0, 3)->text().isEmpty());  // T1's best

        fillSample("other.par");
        main_->Button7Click();
        QVERIFY(!panel.result());
        QVERIFY(!panel.ApplyButton->isEnabled());
        QVERIFY(panel.Parameters->item(0, 3)->text().isEmpty());
        const int t1 = main_->Tuning->trackBar(TRACKBAR_RULES[0].number)->position();
        panel.ApplyClick();
        QCOMPARE(main_->Tuning->trackBar(TRACKBAR_RULES[0].number)->position(), t1);
        QCOMPARE(st_->P1_TB, 3.0);  // T1 of the other file
        QVERIFY(dialogs_->errors.empty());
    }

    // A CALCULATION with another parameter file reads that file whole: no
    // value of the last file's run carries over, however the field was
    // changed (typed, browsed, CLEAR ALL and retyped). B after A gives, to
    // the last digit, what B gives in a window just opened: the figures,
    // the yearly table, the trackbars and their captions.
    void anotherParameterFileIsReadWhole() {
        struct Seen {
            double r, synch;
            std::string table;
            std::vector<int> positions;
            std::vector<double> values;
            std::vector<std::string> captions;
        };
        auto seen = [&](TMainform& form, const RunState& st) {
            Seen s{st.C_COEF, st.SYNCH, readWholeFile(path("other result/site 1950 - 1959.dat")), {}, {}, {}};
            for (const TrackBarRule& rule : TRACKBAR_RULES) {
                s.positions.push_back(form.Tuning->trackBar(rule.number)->position());
                s.values.push_back(st.*tunableOf(rule).value);
                s.captions.push_back(fromQ(form.Tuning->label(rule.number)->text()));
            }
            return s;
        };
        RunState freshState;
        TGraphform freshGraph;
        TMainform fresh(freshState, freshGraph, *dialogs_, [] { return &calibrate; });
        fresh.Edit1->setText(toQ(path("other.par")));
        fresh.Edit2->setText(toQ(path("site1950.cli")));
        fresh.Edit5->setText(toQ(path("sample.crn")));
        fresh.Edit7->setText(QStringLiteral("55.0"));
        fresh.Edit8->setText(QStringLiteral("1959"));
        fresh.Button7Click();
        QVERIFY(dialogs_->errors.empty());
        const Seen expected = seen(fresh, freshState);
        // The headless run of B agrees, and A's figures differ from B's.
        RunState headless;
        SiteRunRequest request;
        request.inputs = {path("other.par"), path("site1950.cli"), path("sample.crn"), "55.0", "1959"};
        request.resultDirectory = path("headless");
        (void)runSite(request, headless);
        QCOMPARE(expected.r, headless.C_COEF);
        QCOMPARE(expected.values[0], 3.0);  // T1 of B

        const std::vector<std::pair<const char*, std::function<void()>>> ways{
            {"typed", [&] { main_->Edit1->setText(toQ(path("other.par"))); }},
            {"browsed", [&] { dialogs_->openAnswer = path("other.par"); main_->Button1Click(); }},
            {"cleared and retyped", [&] { main_->Button9Click(); fillSample("other.par"); }},
        };
        for (const auto& [way, changeField] : ways) {
            cleanup();
            init();
            fillSample();
            main_->Button7Click();
            const double rOfA = st_->C_COEF;
            changeField();
            main_->Button7Click();
            QVERIFY2(dialogs_->errors.empty(), way);
            QVERIFY2(st_->C_COEF != rOfA, way);
            const Seen got = seen(*main_, *st_);
            QVERIFY2(got.r == expected.r && got.synch == expected.synch, way);
            QVERIFY2(got.table == expected.table, way);
            QVERIFY2(got.positions == expected.positions, way);
            QVERIFY2(got.values == expected.values, way);
            QVERIFY2(got.captions == expected.captions, way);
        }
    }

    // The same file, however spelled, keeps its tuned values across a change
    // of climate, chronology or period. The tags say which parameters are
    // tuned, and "Clear tuned marks" returns to the file's values.
    void theSameFileKeepsItsTuning() {
        auto tuned = [&](int n) { return fromQ(main_->Tuning->tag(n)->text()).find("tuned") != std::string::npos; };
        QVERIFY(!tuned(1));
        fillSample();
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        QVERIFY(main_->Tuning->tag(1)->text().contains(QStringLiteral("P1")));
        // Moved from their start by the positioning: marked, as always.
        QVERIFY(st_->P1_TB_L && tuned(1));
        QVERIFY(!st_->SOLARMOD_TB_L && !tuned(25));  // 1.0 is the start position
        bar(1)->setPosition(9);
        bar(20)->setPosition(3);
        releaseMouse(bar(20));
        QCOMPARE(st_->P1_TB_PREV, 9.0);

        QFile::copy(toQ(path("sample.crn")), toQ(path("copy.crn")));
        const std::vector<std::pair<const char*, std::function<void()>>> changes{
            {"period", [&] { main_->Edit8->setText(QStringLiteral("1957")); }},
            {"chronology", [&] { main_->Edit5->setText(toQ(path("copy.crn"))); }},
            {"climate", [&] { main_->Edit2->setText(toQ(path("site.csv"))); }},
            {"the file spelled otherwise", [&] { main_->Edit1->setText(dir_.path() + QStringLiteral("/./sample.par")); }},
        };
        for (const auto& [change, apply] : changes) {
            fillSample();
            apply();
            main_->Button7Click();
            QVERIFY2(dialogs_->errors.empty(), change);
            QVERIFY2(st_->P1_TB_PREV == 9.0 && st_->P13_TB_PREV == 150.0, change);  // the runs used them
            QVERIFY2(bar(1)->position() == 9 && bar(20)->position() == 3 && tuned(1) && tuned(20), change);
        }

        // Back to the file: every mark cleared, the run made with the file's
        // values, each trackbar standing at its value without a mark.
        fillSample();
        main_->Button7Click();
        const double tunedR = st_->C_COEF;
        main_->Tuning->ClearMarksButton->click();
        QVERIFY(dialogs_->errors.empty());
        for (const TrackBarRule& rule : TRACKBAR_RULES) {
            QVERIFY(!((*st_).*tunableOf(rule).mark));
            QVERIFY(!tuned(rule.number));
        }
        QCOMPARE(st_->P1_TB_PREV, 6.0);
        QCOMPARE(st_->P13_TB_PREV, 500.0);
        QCOMPARE(bar(1)->position(), 6);
        QCOMPARE(bar(20)->position(), 10);
        QCOMPARE(caption(1), std::string("Min temperature T1 6 (6)"));
        QCOMPARE(caption(20), std::string("Root depth 500 (500)"));
        RunState fileValues;
        SiteRunRequest request;
        request.inputs = {path("sample.par"), path("site1950.cli"), path("sample.crn"), "55.0", "1959"};
        request.resultDirectory = path("headless");
        (void)runSite(request, fileValues);
        QCOMPARE(st_->C_COEF, fileValues.C_COEF);
        QVERIFY(st_->C_COEF != tunedR);
        // Coloured as a release colours: against the tuned run before it.
        QCOMPARE(labelColour(graph_->Label1), st_->C_COEF > tunedR ? QColor(0, 128, 0) : QColor(255, 0, 0));
        // A trackbar moved afterwards is tuned again, and alone.
        bar(2)->setPosition(15);
        QVERIFY(tuned(2) && !tuned(1));
    }

    void releasesRerunWithTheStoredInputs() {
        main_->CheckBox1->setChecked(true);
        fillSample();
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        QVERIFY(main_->Tuning->Panel1->isHidden());
        QCOMPARE(st_->K_RES[1], 1);
        main_->Button9Click();
        main_->CheckBox1->setChecked(false);
        QVERIFY(main_->Edit1->text().isEmpty());
        const double before = st_->C_COEF;
        // Compared against zero after CALCULATION: green above, red below.
        QCOMPARE(labelColour(graph_->Label1), before > 0 ? QColor(0, 128, 0) : QColor(255, 0, 0));

        main_->ScrollBox1->ensureWidgetVisible(bar(7));
        releaseMouse(bar(7));  // a click moves it or not: either way a full rerun
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(main_->Tuning->Label4->text(), QStringLiteral("Last changed paramereter is W1"));
        QCOMPARE(st_->EDIT1TEXT, path("sample.par"));
        QCOMPARE(st_->K_RES[1], 1);  // the switch of the last CALCULATION

        // Two releases with nothing changed between: equal figures, in black.
        releaseMouse(bar(7));
        releaseMouse(bar(7));
        QCOMPARE(labelColour(graph_->Label1), QColor(Qt::black));
        QCOMPARE(labelColour(graph_->Label2), QColor(Qt::black));

        // A key release reruns too; the solar coefficient's does not.
        graph_->hide();
        bar(8)->setFocus();
        QTest::keyClick(bar(8), Qt::Key_Right);
        QVERIFY(graph_->isVisible());
        QCOMPARE(main_->Tuning->Label4->text(), QStringLiteral("Last changed paramereter is W2"));
        graph_->hide();
        QTest::keyClick(bar(25), Qt::Key_Left);
        QVERIFY(!graph_->isVisible());
        QVERIFY(st_->SOLARMOD_TB_L);
        releaseMouse(bar(25));
        QVERIFY(graph_->isVisible());
        QCOMPARE(main_->Tuning->Label4->text(), QStringLiteral("Last changed paramereter is W2"));
    }

    void graphWindowComesBackOnItsTab() {
        fillSample();
        main_->Button7Click();
        graph_->PageControl1->setCurrentIndex(1);
        graph_->close();
        QVERIFY(!graph_->isVisible());
        releaseMouse(bar(1));
        QVERIFY(graph_->isVisible());
        QCOMPARE(graph_->PageControl1->currentIndex(), 1);
    }

    // The graph window keeps its designed size and opens inside the screen,
    // moved no further than needed.
    void graphWindowOpensInsideTheScreen() {
        const QRect screen(0, 0, 1600, 1000), belowAPanel(0, 32, 1600, 968);
        const std::tuple<QRect, QRect, QRect> cases[] = {
            {{330, 342, 1153, 749}, screen, {330, 251, 1153, 749}},  // 342 + 749 runs 91 below 1000
            {{330, 342, 1153, 749}, belowAPanel, {330, 251, 1153, 749}},
            {{330, 100, 1153, 600}, screen, {330, 100, 1153, 600}},  // inside: stays
            {{900, 100, 1153, 600}, screen, {447, 100, 1153, 600}},  // out at the right
            {{-40, 10, 1153, 600}, belowAPanel, {0, 32, 1153, 600}},
            {{330, 342, 1700, 1100}, belowAPanel, {0, 32, 1700, 1100}},  // larger: its top left shown
        };
        for (const auto& [frame, available, placed] : cases) QCOMPARE(placedInside(frame, available), placed);

        fillSample();
        main_->Button7Click();
        QVERIFY(graph_->isVisible());
        QCOMPARE(graph_->size(), QSize(1153, 749));
        const QRect area = graph_->screen()->availableGeometry();
        const QRect outer = graph_->frameGeometry();
        if (QGuiApplication::platformName() == QStringLiteral("offscreen")) QCOMPARE(area, screen);  // main()'s
        if (area.height() >= outer.height()) {
            QVERIFY(area.contains(outer));
            if (area.bottom() < 342 + 749) QCOMPARE(outer.bottom(), area.bottom());  // moved up, no further
        } else {
            QCOMPARE(outer.topLeft(), area.topLeft());
        }
        QCOMPARE(graph_->frameGeometry().right(), area.right());  // no room beside the main window: at the far edge
    }

    // Beside the main window where the screen has room, narrowed to the room
    // when that is still readable, at the designed place otherwise; never
    // larger than the screen, never past its bottom.
    void graphWindowStandsBesideTheMainWindow() {
        const QRect designed(330, 342, 1153, 749), mainFrame(141, 218, 1082, 719);
        const std::tuple<QRect, QRect, QRect, QRect> cases[] = {
            {designed, mainFrame, {0, 0, 2560, 1440}, {1223, 218, 1153, 749}},  // right of it
            {designed, {1300, 218, 1082, 719}, {0, 0, 2560, 1440}, {147, 218, 1153, 749}},  // left of it
            {designed, mainFrame, {0, 0, 1920, 1080}, {1223, 218, 697, 749}},  // narrowed to the room
            {designed, mainFrame, {0, 0, 1600, 1000}, {447, 251, 1153, 749}},  // no room: at the far edge, inside
            {designed, {600, 218, 880, 719}, {0, 0, 1600, 1000}, {0, 251, 1153, 749}},  // the far edge on the left
            {designed, {0, 400, 1082, 719}, {0, 0, 2560, 1000}, {1082, 251, 1153, 749}},  // moved up from the bottom
            {designed, mainFrame, {0, 0, 1024, 600}, {0, 0, 1024, 600}},  // a small screen: no larger than it
        };
        for (const auto& [frame, main, available, placed] : cases) {
            QCOMPARE(placedBeside(frame, main, available), placed);
            QVERIFY(available.contains(placed));
            QVERIFY(placed.left() > main.right() || placed.right() < main.left() ||
                    placed.width() == std::min(frame.width(), available.width()));
            QVERIFY(placed.right() == available.right() || placed.left() == available.left() || placed.left() > main.right() ||
                    placed.right() < main.left());
        }
    }

    // "Values" ticked, as the window always was, the points carry their
    // values; unticked the same plot is drawn without them, and a release
    // draws as the box says.
    void valuesBoxHidesThePointLabels() {
        fillSample();
        main_->Button7Click();
        QVERIFY(graph_->ValuesBox->isChecked());
        QCOMPARE(graph_->CorrelationName->text(), QStringLiteral("r"));
        QCOMPARE(graph_->SynchronicityName->text(), QStringLiteral("synchronicity"));
        QVERIFY(graph_->CorrelationName->geometry().right() < graph_->Label1->geometry().left());
        const auto blackIn = [](const QImage& image, const QRect& area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);  // text's grey edges too, not the series' colours
                    n += c.red() == c.green() && c.green() == c.blue() && c.red() < 160;
                }
            return n;
        };
        // Where the value of the simulated series' third point is written.
        const int N = st_->NUM;
        double maxY = st_->ANOTHER_GR_MIDDLE[1];
        for (int k = 1; k <= N; ++k) maxY = std::max({maxY, st_->ANOTHER_GR_MIDDLE[k], st_->GR_INI[k]});
        const QImage with = graph_->Image1->image();
        const PlotGeometry g = chronologyGeometry(with.width(), with.height(), N, maxY);
        const QRect value3(g.x(3), g.y(st_->ANOTHER_GR_MIDDLE[3]) - 20, 30, 12);
        QVERIFY2(blackIn(with, value3) > 10, qPrintable(QString::number(blackIn(with, value3))));

        QTest::mouseClick(graph_->ValuesBox, Qt::LeftButton, {}, QPoint(4, graph_->ValuesBox->height() / 2));
        QVERIFY(!graph_->ValuesBox->isChecked());
        const QImage without = graph_->Image1->image();
        QVERIFY(blackIn(without, value3) < blackIn(with, value3));
        QVERIFY(blackIn(without, without.rect()) < blackIn(with, with.rect()));

        releaseMouse(bar(1));  // a recalculation, drawn without values
        QVERIFY(!graph_->ValuesBox->isChecked());
        const QImage released = graph_->Image1->image();
        graph_->ValuesBox->setChecked(true);
        QVERIFY(blackIn(released, released.rect()) < blackIn(graph_->Image1->image(), released.rect()));
        graph_->ValuesBox->setChecked(false);
        QCOMPARE(graph_->Image1->image(), released);
    }

    void failuresShowTheErrorAndLeaveTheWindowUsable() {
        // All fields empty: the tab opens and nothing is computed.
        main_->CheckBox2->setChecked(true);
        main_->Button7Click();
        QVERIFY(main_->Panel2->isHidden());
        QCOMPARE(st_->MEAN_RATES, 1);
        QCOMPARE(st_->NUM, 0);
        QVERIFY(!graph_->isVisible());
        QVERIFY(dialogs_->errors.empty());

        // A release before any run: the erase steps show the graph window,
        // then the driver fails on the empty latitude.
        releaseMouse(bar(3));
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QCOMPARE(main_->Tuning->Label4->text(), QStringLiteral("Last changed paramereter is"));
        QVERIFY(graph_->isVisible());
        graph_->hide();

        fillSample();
        main_->Edit7->setText(QStringLiteral("north"));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QVERIFY(QString::fromStdString(dialogs_->errors[1]).contains(QStringLiteral("north")));
        QVERIFY(!graph_->isVisible());
        main_->Edit7->setText(QStringLiteral("55.0"));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QVERIFY(graph_->isVisible());

        // An unreadable parameter file has its own box and ends the command.
        main_->Edit1->setText(toQ(path("missing.par")));
        main_->Button7Click();
        QCOMPARE(dialogs_->boxes.back(),
                 "\u0412\u043d\u0438\u043c\u0430\u043d\u0438\u0435|Error reading! File of Parametres" +
                     path("missing.par") + " check file please\nthe file does not exist");
    }

    void saveResultWritesOnlyWhenConfirmed() {
        fillSample();
        main_->Button7Click();
        main_->Button8Click();  // cancelled
        QVERIFY(dialogs_->boxes.empty());
        dialogs_->saveAnswer = path("tuned.par");
        main_->Button8Click();
        QVERIFY(!readWholeFile(path("tuned.par")).empty());
        QCOMPARE(dialogs_->boxes.back(), "Attention|Changing in parameters is saved in" + path("tuned.par"));
        // A target that cannot be written: the reason, not silence.
        dialogs_->saveAnswer = path("no-such-folder/tuned.par");
        main_->Button8Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY(dialogs_->errors[0].find("Nothing was saved") != std::string::npos);
    }

    void browseFillsOrKeepsTheField() {
        main_->Edit2->setText(QStringLiteral("kept"));
        main_->Button2Click();
        QCOMPARE(main_->Edit2->text(), QStringLiteral("kept"));
        dialogs_->openAnswer = "/data/x1990.cli";
        main_->Button2Click();
        QCOMPARE(main_->Edit2->text(), QStringLiteral("/data/x1990.cli"));
    }

    // The keyboard stays with the person: the graph window comes to the front
    // without the focus, a key release that was not pressed on a trackbar
    // (the one that closed an error box) starts no run, the notice is read
    // only and Tab leaves it, and a conversion error names its field.
    void keyboardStaysWhereTheUserIs() {
        fillSample();
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        main_->Button7Click();
        QVERIFY(graph_->isVisible());
        QVERIFY(graph_->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(QApplication::activeWindow(), main_.get());

        main_->PageControl1->setCurrentWidget(main_->TabSheet2);
        bar(8)->setFocus();
        const int before = bar(8)->position();
        QTest::keyClick(bar(8), Qt::Key_Right);
        QTest::keyClick(bar(8), Qt::Key_Right);
        QCOMPARE(bar(8)->position(), before + 2);  // both presses reached the trackbar
        QCOMPARE(QApplication::focusWidget(), bar(8));
        QCOMPARE(QApplication::activeWindow(), main_.get());

        graph_->hide();
        QTest::keyRelease(bar(9), Qt::Key_Return);  // the release of a key pressed on a dialog
        QTest::keyRelease(bar(9), Qt::Key_Escape);
        QVERIFY(!graph_->isVisible());
        QTest::keyClick(bar(9), Qt::Key_Left);  // pressed and released here: a run
        QVERIFY(graph_->isVisible());

        QVERIFY(main_->Memo1->isReadOnly());
        main_->PageControl1->setCurrentWidget(main_->TabSheet1);
        main_->Memo1->setFocus();
        const QString notice = main_->Memo1->toPlainText();
        QTest::keyClick(main_->Memo1, Qt::Key_Tab);
        QCOMPARE(main_->Memo1->toPlainText(), notice);
        QVERIFY(!main_->Memo1->hasFocus());

        for (const auto& [edit, text, field] : {std::tuple{main_->Edit7, "north", "Latitude: \"north\""},
                                                std::tuple{main_->Edit8, "soon", "Last year: \"soon\""}}) {
            fillSample();
            edit->setText(QString::fromLatin1(text));
            dialogs_->errors.clear();
            main_->Button7Click();
            QCOMPARE(dialogs_->errors.size(), std::size_t(1));
            QVERIFY2(dialogs_->errors[0].rfind(field, 0) == 0, dialogs_->errors[0].c_str());
        }
    }

    // "Open Data" takes a station record (its latitude fills the empty
    // field, a typed one wins), a chronology file of several series (a
    // choice lists them) and ring widths (their chronology's report shows).
    void openDataTakesStationRecordsAndChronologyFiles() {
        fillSample();
        main_->Edit2->setText(toQ(path("site.csv")));
        main_->Edit7->clear();
        main_->Button7Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(main_->Edit7->text(), QStringLiteral("55.0"));
        QCOMPARE(st_->NUM, 10);
        const double fromRecord = st_->C_COEF;
        fillSample();
        main_->Button7Click();
        QCOMPARE(st_->C_COEF, fromRecord);  // the per-year files of the same climate

        // Two index columns: the second one chosen.
        std::string csv = "year,std,doubled\n";
        for (int y = 1950; y <= 1959; ++y)
            csv += std::to_string(y) + "," + std::to_string(1 + (y % 3) * 0.1) + "," + std::to_string(2 + (y % 4) * 0.3) + "\n";
        writeFileAtomically(path("two.csv"), csv);
        fillSample();
        main_->Edit5->setText(toQ(path("two.csv")));
        dialogs_->chooseAnswer = 1;
        main_->Button7Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(dialogs_->choices.size(), std::size_t(1));
        QCOMPARE(dialogs_->choices[0], (std::vector<std::string>{"std", "doubled"}));
        QCOMPARE(st_->GR_INI[1], 2.6);  // 1950 % 4 = 2
        main_->Button7Click();  // asked once per file
        QCOMPARE(dialogs_->choices.size(), std::size_t(1));
        QCOMPARE(st_->GR_INI[1], 2.6);

        fillSample();
        main_->Edit5->setText(QString::fromUtf8(ARBOLAB_TEST_DATA "/rwl/wa082.rwl"));
        dialogs_->reports.clear();
        main_->Button7Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        for (const char* part : {"Site report|", "series", "rbar", "EPS"})
            QVERIFY2(dialogs_->reports[0].find(part) != std::string::npos, dialogs_->reports[0].c_str());
        // The window's chronology choice: RCS, the residual chronology compared.
        main_->ComboBox2->setCurrentIndex(3);
        main_->ComboBox3->setCurrentIndex(1);
        dialogs_->reports.clear();
        main_->Button7Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        for (const char* part : {"regional curve: ", "type: residual (Cook 1985)"})
            QVERIFY2(dialogs_->reports[0].find(part) != std::string::npos, dialogs_->reports[0].c_str());
        main_->ComboBox2->setCurrentIndex(0);
        main_->ComboBox3->setCurrentIndex(0);

        // A live recalculation reads the site as CALCULATION prepared it.
        releaseMouse(bar(7));
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());

        // A year without its climate file is in the report to read and close.
        QTemporaryDir gapped;
        for (const char* name : {"sample.par", "sample.crn", "site1950.cli", "site1951.cli", "site1953.cli", "site1954.cli"})
            QFile::copy(toQ(path(name)), gapped.path() + QStringLiteral("/") + QString::fromLatin1(name));
        fillSample();
        main_->Edit2->setText(gapped.path() + QStringLiteral("/site1950.cli"));
        main_->Edit8->setText(QStringLiteral("1954"));
        dialogs_->reports.clear();
        main_->Button7Click();
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        QVERIFY2(dialogs_->reports[0].find("year 1952 is missing") != std::string::npos, dialogs_->reports[0].c_str());
    }

    // The stand's elevation on Open Data: empty takes the metadata's beside
    // the chronology, a number wins over it, none leaves the station's
    // temperatures as they are; the site report says which.
    void openDataTakesTheStandsElevationFromTheMetadata() {
        writeFileAtomically(path("stand.crn"), readWholeFile(path("sample.crn")));
        writeFileAtomically(path("stand-crn-noaa.txt"), "#   Elevation_m: 1150\n");
        const auto runWith = [&](const char* standElevation) {
            fillSample();
            main_->Edit2->setText(toQ(path("site.csv")));  // the station at 150 m
            main_->Edit5->setText(toQ(path("stand.crn")));
            main_->Edit13->setText(QString::fromUtf8(standElevation));
            dialogs_->reports.clear();
            main_->Button7Click();
            if (!dialogs_->errors.empty()) throw std::runtime_error(dialogs_->errors[0]);
            return st_->C_COEF;
        };
        const double fromMetadata = runWith("");
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        for (const char* part : {"The stand's climate: temperature offset P27 -6.5 °C", "1150 m (from the chronology's metadata)",
                                 "the station at 150 m (from its record)"})
            QVERIFY2(dialogs_->reports[0].find(part) != std::string::npos, dialogs_->reports[0].c_str());
        QCOMPARE(runWith(" 1150 "), fromMetadata);
        QVERIFY2(dialogs_->reports.size() == 1 && dialogs_->reports[0].find("metadata") == std::string::npos,
                 dialogs_->reports.empty() ? "no report" : dialogs_->reports[0].c_str());
        const double none = runWith("none");
        QVERIFY(dialogs_->reports.empty());  // nothing to say
        QVERIFY(none != fromMetadata);
        fillSample();
        main_->Edit2->setText(toQ(path("site.csv")));
        main_->Edit13->clear();
        main_->Button7Click();
        QCOMPARE(st_->C_COEF, none);  // the chronology without metadata
        main_->Edit13->setText(QStringLiteral("high"));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY2(dialogs_->errors[0].find("\"high\" is not a number") != std::string::npos, dialogs_->errors[0].c_str());
        main_->Edit13->clear();
    }

    // The station's elevation and the lapse rate on Open Data, read by the
    // front door: a text it refuses is said as the command line says it,
    // under the field's name, and nothing runs; per-year files carry no
    // elevation, so the stand's needs the station's typed. Typed, the
    // offset is the hand-worked -6 °C/km x (650 - 150) m = -3 °C, and the
    // run is the command line's on the same texts.
    void openDataTakesTheStationsElevationAndTheLapseRate() {
        const auto calculate = [&](const char* stand, const char* station, const char* lapse) {
            fillSample();
            main_->Edit13->setText(QString::fromUtf8(stand));
            main_->Edit14->setText(QString::fromUtf8(station));
            main_->Edit15->setText(QString::fromUtf8(lapse));
            dialogs_->errors.clear();
            dialogs_->reports.clear();
            main_->Button7Click();
        };
        calculate("650", "", "");
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY2(dialogs_->errors[0].find("so type it in \"Station elevation, m\"") != std::string::npos, dialogs_->errors[0].c_str());
        QVERIFY2(dialogs_->errors[0].find("--") == std::string::npos, dialogs_->errors[0].c_str());

        struct Refused {
            const char *station, *lapse, *label;
            std::string SiteSettings::*field;
        };
        for (const Refused& r : {Refused{"high", "", "Station elevation", &SiteSettings::station_elevation},
                                 Refused{"99999", "", "Station elevation", &SiteSettings::station_elevation},
                                 Refused{"150", "steep", "Lapse rate", &SiteSettings::lapse_rate},
                                 Refused{"150", "-30", "Lapse rate", &SiteSettings::lapse_rate}}) {
            SiteSettings typed;
            typed.*r.field = r.*(&SiteSettings::station_elevation == r.field ? &Refused::station : &Refused::lapse);
            std::string rest;
            try {
                checkSettings(typed, {SettingGroup::Run});
            } catch (const SettingError& e) {
                rest = e.rest();
            }
            QVERIFY(!rest.empty());
            const double before = st_->C_COEF;
            calculate("650", r.station, r.lapse);
            QCOMPARE(dialogs_->errors.size(), std::size_t(1));
            QCOMPARE(dialogs_->errors[0], std::string(r.label) + ":" + rest);
            QCOMPARE(st_->C_COEF, before);  // nothing ran
        }

        calculate("650", " 150 ", "-6");
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        QVERIFY2(dialogs_->reports[0].find("The stand's climate: temperature offset P27 -3 °C: the stand at 650 m, the "
                                           "station at 150 m, lapse rate -6 °C/km") != std::string::npos,
                 dialogs_->reports[0].c_str());
        SiteSettings cli;
        cli.parameters = path("sample.par");
        cli.climate = path("site1950.cli");
        cli.chronology = path("sample.crn");
        cli.latitude = "55.0";
        cli.end_year = "1959";
        cli.stand_elevation = "650";
        cli.station_elevation = "150";
        cli.lapse_rate = "-6";
        SiteRunRequest request = requestOf(cli);
        request.writeFiles = false;
        RunState headless;
        (void)runSite(request, headless);
        QCOMPARE(st_->C_COEF, headless.C_COEF);
        cli.lapse_rate.clear();  // the default -6.5 moves it
        request = requestOf(cli);
        request.writeFiles = false;
        (void)runSite(request, headless);
        QVERIFY(st_->C_COEF != headless.C_COEF);
    }

    // A CSV record in columns of its own naming, and one whose units must be
    // said, read by the columns and the units chosen on Open Data: the run
    // is the run on the sample's record.
    void openDataReadsACsvByTheColumnsAndUnitsChosen() {
        fillSample();
        main_->Edit2->setText(toQ(path("site.csv")));
        main_->Button7Click();
        const double fromRecord = st_->C_COEF;
        const ClimateRecord r = readClimateRecord(path("site.csv"), {});
        auto tenthsText = [](int t) {
            if (t == MISSING_TENTHS) return std::string("-");
            return std::string(t < 0 ? "-" : "") + std::to_string(std::abs(t) / 10) + "." + std::to_string(std::abs(t) % 10);
        };
        auto write = [&](const char* name, const char* header) {
            std::string text = std::string(header) + "\n";
            for (int k = 0; k < r.days(); ++k) {
                const CivilDate c = civilDate(r.firstDay + k);
                text += "X;" + std::to_string(c.year * 10000 + c.month * 100 + c.day) + ";" + tenthsText(r.prec[k]) + ";" +
                        tenthsText(r.temp[k]) + "\n";
            }
            writeFileAtomically(path(name), text);
        };
        write("codes.csv", "stn;datum;rre150d0;tre200d0");
        write("cdo.csv", "STATION;DATE;PRCP;TAVG");

        fillSample();
        main_->Edit2->setText(toQ(path("codes.csv")));
        main_->Edit9->setText(QStringLiteral("date=DATUM,tmean=tre200d0,prcp=rre150d0"));
        main_->Button7Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(st_->C_COEF, fromRecord);
        main_->Edit9->setText(QStringLiteral("tavg=tre200d0"));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY2(dialogs_->errors[0].find("\"tavg\" is no column Arbolab reads") != std::string::npos, dialogs_->errors[0].c_str());

        main_->Edit9->clear();
        main_->Edit2->setText(toQ(path("cdo.csv")));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QVERIFY2(dialogs_->errors[1].find("units are chosen at download") != std::string::npos, dialogs_->errors[1].c_str());
        // The window's own controls, not the command line's options.
        QVERIFY2(dialogs_->errors[1].find("choose which in the \"Climate units of a CSV file\" list: \"metric (°C, mm)\"") !=
                     std::string::npos, dialogs_->errors[1].c_str());
        QVERIFY2(dialogs_->errors[0].rfind("Climate columns \"tavg=tre200d0\": ", 0) == 0, dialogs_->errors[0].c_str());
        for (const std::string& e : dialogs_->errors) QVERIFY2(e.find("--") == std::string::npos, e.c_str());
        main_->ComboBox1->setCurrentIndex(1);
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QCOMPARE(st_->C_COEF, fromRecord);
    }

    // The core's messages as the windows show them: each option the window
    // has a control for named by that control; the others by the command
    // that offers them.
    void messagesNameTheWindowsControls() {
        const std::pair<const char*, const char*> cases[] = {
            {"Its header: a;b. Name the columns with --climate-columns (in the windows, the \"Climate columns\" field), for "
             "example date=NAME, and say --climate-units standard for °F and inches",
             "Its header: a;b. Name the columns in the \"Climate columns of a CSV file\" field, for example date=NAME, and "
             "choose \"standard (°F, inches)\" in \"Climate units of a CSV file\" for °F and inches"},
            {"Climate columns: --climate-columns \"tavg=x\": \"tavg\" is no column", "Climate columns \"tavg=x\": \"tavg\" is no column"},
            {"has no column \"T\" (--climate-columns tmax=T). Its header", "has no column \"T\" (\"Climate columns of a CSV file\" tmax=T). Its header"},
            {"which holds tenths of °C and of mm by its form: --climate-units standard does not apply to it",
             "which holds tenths of °C and of mm by its form: \"standard (°F, inches)\" in \"Climate units of a CSV file\" does not apply to it"},
            {"in 2004, the last year of the period: a last year of 2003 (--end-year 2003) avoids it",
             "in 2004, the last year of the period: a last year of 2003 (\"Year of Ending of Calculation\" 2003) avoids it"},
            {"the first year of the period: --first-year 1951 avoids it",
             "the first year of the period: a first year of 1951 (arbolab-cli run --first-year 1951) avoids it"},
            {"lower the minimum sample depth (--min-depth 2) to build", "lower the minimum sample depth (arbolab-cli import-chronology --min-depth 2, then its chronology file) to build"},
            {"P7 not fitted: they act only with soil thaw (--soil-melting, the \"Soil Melting\" box)",
             "P7 not fitted: they act only with soil thaw (the \"Soil Melting\" box)"},
            {"No latitude: per-year climate files carry none, so give the site's latitude with --latitude; the metadata beside "
             "the chronology, \"x-rwl-noaa.txt\", gives 42.67 (--latitude 42.67)",
             "No latitude: per-year climate files carry none, so give the site's latitude in the \"Latitude (**.**)\" field; "
             "the metadata beside the chronology, \"x-rwl-noaa.txt\", gives 42.67 (type 42.67 in \"Latitude (**.**)\")"},
            {"so the stand's elevation is unknown and the station's temperatures are taken as they are (--stand-elevation M gives "
             "it; none says so)",
             "so the stand's elevation is unknown and the station's temperatures are taken as they are (the \"Stand elevation\" "
             "field gives it; none there says so)"},
            {"but the station's elevation is unknown (the climate file carries none): --station-elevation M gives it",
             "but the station's elevation is unknown (the climate file carries none): the \"Station elevation, m\" field gives it"},
            {"A text without options stays as it is - even with a dash", "A text without options stays as it is - even with a dash"},
        };
        for (const auto& [core, window] : cases) QCOMPARE(windowWords(core), std::string(window));
    }

    // START fits on a worker thread with the trackbars disabled; the result
    // is the headless calibration's with the same seed, and APPLY sets the
    // trackbars to it and reruns: r to the last digit as the calibration's.
    // CANCEL keeps the best so far.
    void calibrationTabFitsAppliesAndCancels() {
        QTemporaryDir site;
        const std::string dir = fillThirtyYears(site);
        CalibrationPanel& panel = *main_->Calibration;
        panel.StartClick();  // before CALCULATION: says what to do
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY(!panel.running());
        main_->Button7Click();
        QCOMPARE(panel.Parameters->item(0, 1)->text(), QStringLiteral("Min temperature T1 (°C)"));
        QCOMPARE(panel.Parameters->item(0, 2)->text(), QStringLiteral("6"));  // T1 where the trackbar stands

        for (int row = 0; row < panel.Parameters->rowCount(); ++row) {
            const std::string key = fromQ(panel.Parameters->item(row, 0)->text());
            const bool free = key == "P1" || key == "P22" || key == "P18";
            panel.Parameters->item(row, 0)->setCheckState(free ? Qt::Checked : Qt::Unchecked);
        }
        panel.VerificationYears->setText(QStringLiteral("none"));
        panel.Budget->setValue(150);
        panel.StartClick();
        QVERIFY(panel.running());
        QVERIFY(!main_->Tuning->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
        QVERIFY(main_->Tuning->isEnabled());
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY(panel.result());
        QVERIFY(panel.Statistics->text().contains(QStringLiteral("best")));
        QVERIFY(panel.Statistics->text().contains(QStringLiteral("expected verification r ")));

        // Rows left out of the fit keep their start value; the fit's rows
        // have best and range, and lose them when their tick changes.
        auto row = [](const char* key) {
            for (std::size_t i = 0; i < TRACKBAR_RULES.size(); ++i)
                if (TRACKBAR_RULES[i].key == key) return static_cast<int>(i);
            return -1;
        };
        auto text = [&](const char* key, int column) { return panel.Parameters->item(row(key), column)->text(); };
        QCOMPARE(text("P2", 2), QStringLiteral("14"));
        QCOMPARE(text("P13", 2), QStringLiteral("500"));
        QVERIFY(text("P2", 3).isEmpty());
        QVERIFY(!text("P1", 3).isEmpty() && !text("P18", 4).isEmpty() && !text("P22", 5).isEmpty());
        panel.Parameters->item(row("P22"), 0)->setCheckState(Qt::Unchecked);
        panel.Parameters->item(row("P22"), 0)->setCheckState(Qt::Checked);
        QVERIFY(text("P22", 3).isEmpty() && text("P22", 4).isEmpty() && text("P22", 5).isEmpty());
        QVERIFY(!text("P22", 2).isEmpty() && !text("P1", 3).isEmpty());
        // The best r against runs, on axes: both lines drawn where the plot
        // area says, with the runs' ticks below.
        const QImage plot = panel.Plot->grab().toImage();
        const QRect area = panel.Plot->plotArea();
        for (int y = area.top(); y <= area.bottom(); y += 7) QCOMPARE(plot.pixelColor(area.left(), y), QColor(Qt::black));
        for (int x = area.left(); x <= area.right(); x += 7) QCOMPARE(plot.pixelColor(x, area.bottom()), QColor(Qt::black));
        // The plot follows the fit itself, on a runs axis of the fit's share
        // of the budget (8 % of 150), ending at the fit's best r.
        const long runsAxis = panel.Plot->budget();
        QCOMPARE(runsAxis, 12L);
        QVERIFY(std::isfinite(panel.Plot->lastR()));
        // The curve is the best so far, and the label says the table's answer.
        if (!panel.result()->keptStart) QVERIFY(panel.Plot->lastR() >= panel.result()->best.calibration.r - 1e-12);
        QVERIFY(panel.Plot->label().startsWith(QStringLiteral("answer r ") + QString::number(panel.result()->best.calibration.r, 'f', 4)));
        const double lastTick = axisTicks(0, static_cast<double>(runsAxis), 5).back();
        QCOMPARE(plot.pixelColor(area.left() + static_cast<int>(std::lround((area.width() - 1) * lastTick / static_cast<double>(runsAxis))),
                                 area.bottom() + 3),
                 QColor(Qt::black));
        QCOMPARE(plot.pixelColor(area.left() - 3, area.top()), QColor(Qt::black));     // r = 1

        CalibrationSettings s;
        s.freeKeys = {"P1", "P18", "P22"};
        s.noVerification = true;
        s.budget = 150;
        const CalibrationResult expected =
            calibrate(prepareSite({dir + "/sample.par", dir + "/site1950.cli", dir + "/sample.crn", "55.0", "1979"}, {}), s);
        QCOMPARE(panel.result()->best.calibration.r, expected.best.calibration.r);
        panel.ApplyClick();
        QVERIFY(dialogs_->errors.empty() || dialogs_->errors.size() == 1);
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        for (const ParameterResult& p : expected.parameters)
            QCOMPARE(bar(p.trackBar)->position(), p.bestPosition);
        QCOMPARE(st_->C_COEF, expected.best.whole.r);
        QVERIFY(graph_->isVisible());

        panel.Budget->setValue(10000000);
        panel.StartClick();
        QTRY_VERIFY_WITH_TIMEOUT(panel.Progress->value() > 0, 60000);
        panel.CancelClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
        QVERIFY(panel.result() && panel.result()->stopped);
        QVERIFY(panel.result()->best.calibration.r >= expected.best.calibration.r - 0.2);
        QVERIFY(panel.ApplyButton->isEnabled());

        // Untick all, tick all: every row at once.
        panel.UntickAllButton->click();
        for (int r = 0; r < panel.Parameters->rowCount(); ++r) QCOMPARE(panel.Parameters->item(r, 0)->checkState(), Qt::Unchecked);
        panel.StartClick();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QCOMPARE(dialogs_->errors.back(), std::string("Choose at least one parameter to fit"));
        panel.TickAllButton->click();
        for (int r = 0; r < panel.Parameters->rowCount(); ++r) QCOMPARE(panel.Parameters->item(r, 0)->checkState(), Qt::Checked);
    }

    // "Pseudo-proxy study…" runs the study on the settings START would fit
    // with, on a worker thread: a setting it cannot take is said and nothing
    // runs; CANCEL gives the cases finished, marked as stopped, and leaves
    // the tab usable; a tiny study run to its end shows the share of the
    // gain and the recovery of each parameter that the study gives directly.
    void calibrationTabRunsThePseudoProxyStudy() {
        QTemporaryDir site;
        const std::string dir = fillThirtyYears(site);
        CalibrationPanel& panel = *main_->Calibration;
        panel.StudyButton->click();  // before CALCULATION: says what to do
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(dialogs_->errors.back()).contains(QStringLiteral("CALCULATION")));
        QVERIFY(!panel.running());
        main_->Button7Click();
        for (int row = 0; row < panel.Parameters->rowCount(); ++row) {
            const std::string key = fromQ(panel.Parameters->item(row, 0)->text());
            const bool free = key == "P1" || key == "P22" || key == "P18";
            panel.Parameters->item(row, 0)->setCheckState(free ? Qt::Checked : Qt::Unchecked);
        }
        panel.Budget->setValue(150);
        panel.StudyCases->setValue(2);
        panel.StudyMoved->setValue(1);

        // Refused before any work, in the window's words; each leaves the tab as it was.
        auto refused = [&](const char* noise, const char* verification, const char* said) {
            panel.StudyNoiseR->setText(QString::fromUtf8(noise));
            panel.VerificationYears->setText(QString::fromUtf8(verification));
            const std::size_t before = dialogs_->errors.size();
            panel.StudyClick();
            QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
            QCOMPARE(dialogs_->errors.size(), before + 1);
            if (!QString::fromStdString(dialogs_->errors.back()).contains(QString::fromUtf8(said)))
                QFAIL(dialogs_->errors.back().c_str());
            QVERIFY(!panel.study() && panel.StudyButton->isEnabled() && panel.StartButton->isEnabled());
            QVERIFY(main_->Tuning->isEnabled());
        };
        refused("high", "", "Noise r: \"high\"");
        refused("1.5", "", "Noise r: \"1.5\"");
        refused("", "none", "\"none\" in \"Verification years");  // from the study itself, on the worker
        panel.StudyMoved->setValue(4);
        refused("", "", "A truth moves from 1 to 3 of the free parameters, not 4");
        panel.StudyMoved->setValue(1);

        // CANCEL: the cases finished so far, said to be stopped.
        panel.StudyCases->setValue(500);
        panel.Budget->setValue(3000);
        panel.StudyNoiseR->setText(QStringLiteral("0,6"));  // the decimal comma too
        panel.StudyClick();
        QVERIFY(panel.running());
        QVERIFY(!panel.StudyButton->isEnabled() && !panel.StartButton->isEnabled() && !main_->Tuning->isEnabled());
        QCOMPARE(panel.Figures->currentWidget(), static_cast<QWidget*>(panel.Recovery));
        QTRY_VERIFY_WITH_TIMEOUT(panel.Progress->value() > 0, 120000);
        panel.CancelClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
        QVERIFY(panel.study() && panel.study()->stopped);
        QCOMPARE(panel.study()->noiseR, 0.6);
        QVERIFY(!panel.study()->cases.empty() && panel.study()->cases.size() < 500);
        QVERIFY(panel.Status->text().startsWith(QStringLiteral("pseudo-proxy study stopped: %1 of 500 cases").arg(panel.study()->cases.size())));
        QVERIFY(panel.Statistics->text().contains(QStringLiteral("(stopped: the cases finished)")));
        QVERIFY(panel.StudyButton->isEnabled() && panel.StartButton->isEnabled() && main_->Tuning->isEnabled());
        QCOMPARE(dialogs_->errors.size(), std::size_t(5));

        // To the end: the figures of the study run directly on the same settings.
        panel.StudyCases->setValue(2);
        panel.Budget->setValue(150);
        panel.StudyClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
        QCOMPARE(dialogs_->errors.size(), std::size_t(5));
        CalibrationSettings s;
        s.freeKeys = {"P1", "P18", "P22"};
        s.budget = 150;
        PseudoProxySettings ps;
        ps.cases = 2;
        ps.moved = 1;
        ps.noiseR = 0.6;
        const PseudoProxyStudy direct =
            pseudoProxyStudy(prepareSite({dir + "/sample.par", dir + "/site1950.cli", dir + "/sample.crn", "55.0", "1979"}, {}), s, ps);
        QVERIFY(std::isfinite(direct.shareOfGain));
        QVERIFY(panel.study() && !panel.study()->stopped);
        QCOMPARE(panel.study()->shareOfGain, direct.shareOfGain);
        const QString statistics = panel.Statistics->text();
        QVERIFY2(statistics.contains(QStringLiteral("share of the attainable gain (start to truth): %1 %")
                                         .arg(std::lround(100 * direct.shareOfGain))),
                 qPrintable(statistics));
        QVERIFY(statistics.contains(QStringLiteral("fits more than 0.05 below the start: %1 of 2").arg(direct.belowStart)));
        QVERIFY(statistics.contains(QStringLiteral("what this site's data can pin down")));
        QCOMPARE(panel.Status->text().left(31), QStringLiteral("pseudo-proxy study: 2 cases in "));
        QCOMPARE(panel.Figures->currentWidget(), static_cast<QWidget*>(panel.Recovery));
        QCOMPARE(panel.Recovery->rowCount(), 3);
        int moved = 0;
        for (int row = 0; row < 3; ++row) {
            const PseudoProxyParameter& p = direct.parameters[static_cast<std::size_t>(row)];
            QCOMPARE(panel.Recovery->item(row, 0)->text(), toQ(p.key));
            QCOMPARE(panel.Recovery->item(row, 1)->text(), QString::number(p.movedInTruth));
            QCOMPARE(panel.Recovery->item(row, 2)->text(), QString::number(p.recovered));
            QCOMPARE(panel.Recovery->item(row, 3)->text(), QString::number(p.movedWrongly));
            moved += p.movedInTruth;
        }
        QCOMPARE(moved, 2);  // one parameter moved by each of the two truths
        // START brings the plot back.
        panel.StartClick();
        QCOMPARE(panel.Figures->currentWidget(), static_cast<QWidget*>(panel.Plot));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
    }

    // The tab's decision, prior width and the climate's P27 and P28 go
    // through the command line's front door: a START gives what `calibrate
    // --free P1,P18,P22,P27 --decision X` gives on the same inputs (its
    // figures, set, climate and notes), APPLY runs what that command's run
    // runs, and the study takes the decision too. Where the command line
    // refuses to free P27 or P28, the tab says the same sentence and stays usable.
    void calibrationTabTakesTheCommandLinesDecisionAndClimate() {
        QTemporaryDir site;
        const std::string dir = fillThirtyYears(site);
        main_->Edit13->setText(QStringLiteral("650"));
        main_->Edit14->setText(QStringLiteral("150"));
        main_->Edit15->setText(QStringLiteral("-6"));
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        const double calculated = st_->C_COEF;
        CalibrationPanel& panel = *main_->Calibration;
        auto freeOnly = [&](std::initializer_list<const char*> keys) {
            for (int row = 0; row < panel.Parameters->rowCount(); ++row) {
                const std::string key = fromQ(panel.Parameters->item(row, 0)->text());
                bool free = false;
                for (const char* k : keys) free = free || key == k;
                panel.Parameters->item(row, 0)->setCheckState(free ? Qt::Checked : Qt::Unchecked);
            }
        };
        freeOnly({"P1", "P18", "P22"});
        panel.Budget->setValue(1500);
        panel.FreeOffset->setChecked(true);
        SiteSettings cli;
        cli.parameters = dir + "/sample.par";
        cli.climate = dir + "/site1950.cli";
        cli.chronology = dir + "/sample.crn";
        cli.latitude = "55.0";
        cli.end_year = "1979";
        cli.stand_elevation = "650";
        cli.station_elevation = "150";
        cli.lapse_rate = "-6";
        cli.free = "P1,P18,P22,P27";
        cli.budget = "1500";
        auto headless = [&](RunState& st) {
            SiteRunRequest r = requestOf(cli);
            r.calibrate = true;
            r.writeFiles = false;
            return runSite(r, st, &calibrate);
        };
        // The study on START's settings, its decision among them.
        panel.Decision->setCurrentText(QStringLiteral("significant"));
        panel.StudyCases->setValue(2);
        panel.StudyMoved->setValue(1);
        panel.StudyNoiseR->setText(QStringLiteral("0.6"));
        panel.StudyClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        {
            cli.decision = "significant";
            const SiteRunRequest r = requestOf(cli);
            PseudoProxySettings ps;
            ps.cases = 2;
            ps.moved = 1;
            ps.noiseR = 0.6;
            const PseudoProxyStudy direct = pseudoProxyStudy(prepareSite(r.inputs, r.options), r.settings, ps);
            QVERIFY(panel.study() && !panel.study()->stopped);
            QVERIFY(panel.study()->freeKeys == direct.freeKeys);
            QCOMPARE(panel.study()->keptStart, direct.keptStart);
            QCOMPARE(panel.study()->meanFittedR, direct.meanFittedR);
            QCOMPARE(panel.study()->meanEstimateError, direct.meanEstimateError);
        }
        // significant keeps the start here, saying so; none takes the fit,
        // whose offset moves from the adjustment's -3 °C.
        for (const char* decision : {"significant", "none"}) {
            panel.Decision->setCurrentText(QString::fromLatin1(decision));
            panel.StartClick();
            QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
            QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
            cli.decision = decision;
            RunState st;
            const SiteRun expected = headless(st);
            const CalibrationResult& w = *panel.result();
            const CalibrationResult& c = *expected.calibration;
            QCOMPARE(w.best.calibration.r, c.best.calibration.r);
            QCOMPARE(w.best.verification.r, c.best.verification.r);
            QCOMPARE(w.expectedVerificationR, c.expectedVerificationR);
            QCOMPARE(w.keptStart, c.keptStart);
            // The window also passes the trackbars' values it does not free, as they stand: the file's.
            QCOMPARE(w.parameters.size(), c.parameters.size());
            for (std::size_t i = 0; i < c.parameters.size(); ++i) {
                QCOMPARE(w.parameters[i].key, c.parameters[i].key);
                QCOMPARE(w.parameters[i].best, c.parameters[i].best);
                QCOMPARE(w.parameters[i].low, c.parameters[i].low);
                QCOMPARE(w.parameters[i].high, c.parameters[i].high);
            }
            QVERIFY(w.bestClimate == c.bestClimate);
            QCOMPARE(w.bestClimate.size(), std::size_t(1));
            QVERIFY(w.notes == c.notes);
            QCOMPARE(c.keptStart, std::string(decision) == "significant");
            if (c.keptStart) {
                QCOMPARE(c.bestClimate[0].second, -3.0);
                bool said = false;
                for (const std::string& n : c.notes) said = said || n.find("did not beat it significantly") != std::string::npos;
                QVERIFY(said);
            } else {
                QVERIFY(c.bestClimate[0].second != -3.0);
            }
            // The offset's findings are said beside the trackbars' table.
            QVERIFY2(panel.Statistics->text().contains(QStringLiteral("P27 Temperature offset (°C): start -3, best ") +
                                                       toQ(formatGeneral(c.bestClimate[0].second, 6, '.'))),
                     qPrintable(panel.Statistics->text()));
            panel.ApplyClick();
            QCOMPARE(st_->C_COEF, st.C_COEF);
        }
        // "Clear tuned marks" leaves the fit, its offset too.
        QVERIFY(st_->C_COEF != calculated);
        main_->Tuning->ClearMarksClick();
        QCOMPARE(st_->C_COEF, calculated);

        // Only the posterior has a prior: its width is read (and refused) with that method alone.
        QVERIFY(!panel.PriorWidth->isEnabled());
        panel.Method->setCurrentText(QStringLiteral("posterior"));
        QVERIFY(panel.PriorWidth->isEnabled());
        panel.PriorWidth->setText(QStringLiteral("200"));
        panel.StartClick();
        QVERIFY(!panel.running());
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QCOMPARE(dialogs_->errors[0], std::string("Prior width: \"200\" is not a width from 0 to 100 spans"));
        dialogs_->errors.clear();
        panel.Method->setCurrentText(QStringLiteral("sparse"));
        QVERIFY(!panel.PriorWidth->isEnabled());

        // Refused by the calibration as the command line refuses it: P27
        // where the temperature factor P26 is 0 (every day at the offset, 15 -
        // 3 °C: the trees still grow), P28 from a factor off its grid.
        const std::string par = readWholeFile(dir + "/sample.par");
        struct Refusal {
            const char *file, *from, *to, *from2, *to2, *key, *said;
        };
        for (const Refusal& r : {Refusal{"nought.par", "  1.0000  26", "  0.0000  26", "  0.0000  27", " 15.0000  27", "P27",
                                         "The temperature offset P27 cannot be fitted: the temperature factor P26 is 0"},
                                 Refusal{"wet.par", "  1.0000  28", "  3.0000  28", "  0.0000  29", "  0.0000  29", "P28",
                                         "The precipitation factor P28 can be fitted only from a factor between 0.5 and 2; "
                                         "the parameter file's is 3"}}) {
            writeFileAtomically(dir + "/" + r.file, replaced(replaced(par, r.from, r.to), r.from2, r.to2));
            main_->Edit1->setText(toQ(dir + "/" + r.file));
            main_->Button7Click();
            QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
            freeOnly({"P1"});
            panel.FreeOffset->setChecked(std::string(r.key) == "P27");
            panel.FreeFactor->setChecked(std::string(r.key) == "P28");
            panel.StartClick();
            QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 120000);
            cli.parameters = dir + "/" + r.file;
            cli.free = std::string("P1 ") + r.key;
            std::string said;
            try {
                RunState st;
                (void)headless(st);
            } catch (const InputError& e) {
                said = e.what();
            }
            QVERIFY2(said.rfind(r.said, 0) == 0, said.c_str());
            QCOMPARE(dialogs_->errors.size(), std::size_t(1));
            QCOMPARE(dialogs_->errors[0], said);
            QVERIFY(!panel.result() && panel.StartButton->isEnabled() && main_->Tuning->isEnabled());
            dialogs_->errors.clear();
        }
    }

    // "Export figures…" writes the report for the last run: each SVG parses
    // and holds its axes, one line per series, the shading of the periods
    // and the legend with the run's figures; each PDF is one page with its
    // fonts embedded; the page names every figure.
    void exportedFiguresAreValidSvgAndPdf() {
        dialogs_->folderAnswer = path("export");
        graph_->ExportButton->click();  // before any run: says what to do
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        fillSample();
        main_->Button7Click();
        graph_->ExportButton->click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        QCOMPARE(dialogs_->reports.size(), std::size_t(1));
        auto bytes = [&](const std::string& name) { return readWholeFile(path(("export/" + name).c_str())); };
        const QString r = QStringLiteral("r = ") + toQ(fixed(st_->C_COEF, 0, 3));
        for (const char* name : {"chronology", "scatter", "seasons"}) {
            const std::string svg = bytes(std::string(name) + ".svg");
            QSvgRenderer renderer(QByteArray::fromStdString(svg));
            QVERIFY2(renderer.isValid(), name);
            QVERIFY(renderer.defaultSize().width() > 0);
            const QString text = QString::fromStdString(svg);
            QVERIFY2(text.count(QStringLiteral("<polyline")) >= 3, name);  // axes and series
            if (std::string(name) != "seasons") QVERIFY2(text.contains(r), name);
            const std::string pdf = bytes(std::string(name) + ".pdf");
            QVERIFY(pdf.rfind("%PDF-", 0) == 0);
            const QString p = QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size()));
            QCOMPARE(p.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
            QVERIFY(p.contains(QStringLiteral("/FontFile")));
        }
        // The chronology: two lines of ten years each, no shading without a calibration.
        const QString chronology = QString::fromStdString(bytes("chronology.svg"));
        int series = 0;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("points=\"([^\"]*)\"")).globalMatch(chronology))
            series += m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 10;
        QCOMPARE(series, 2);
        QVERIFY(!chronology.contains(QStringLiteral("#4682b4")));
        const std::string html = bytes("report.html");
        for (const char* part : {"chronology.svg", "scatter.pdf", "seasons.svg", "site1950.cli", "sample.crn"})
            QVERIFY2(html.find(part) != std::string::npos, part);

        // The dialog opened in the run's result folder. A folder already
        // holding files (an earlier export, the data) gets a new folder of
        // the export's own, numbered when taken; the report names it.
        QCOMPARE(dialogs_->folderStart, path("sample result"));
        const std::string run = "site 1950 - 1959 figures";
        for (const auto& [chosen, expected] :
             {std::pair{path("export"), path("export") + "/" + run}, std::pair{path("export"), path("export") + "/" + run + " 2"},
              std::pair{fromQ(dir_.path()), path(run.c_str())}}) {
            dialogs_->folderAnswer = chosen;
            graph_->ExportButton->click();
            QCOMPARE(dialogs_->folderStart, path("export"));  // where the last export went
            QVERIFY2(QFileInfo(toQ(expected + "/chronology.svg")).isFile(), expected.c_str());
            QVERIFY2(QFileInfo(toQ(expected + "/report.html")).isFile(), expected.c_str());
            QVERIFY(dialogs_->reports.back().find("in a folder of their own:\n  " + expected + "\n") != std::string::npos);
        }
        QVERIFY(!QFileInfo(toQ(path("chronology.svg"))).exists());  // nothing among the data files
        QVERIFY(dialogs_->errors.size() == 1);
    }

    // Ticks at 1, 2 or 5 times a power of ten, at most as many intervals as asked.
    // The Scenarios tab: refused before CALCULATION, then the grid run and
    // drawn, and a click on a cell reruns that scenario into the graph
    // window with the figures the grid found for it.
    void scenariosTabRunsTheGridAndShowsACell() {
        ScenarioPanel* p = main_->Scenarios;
        QCOMPARE(main_->PageControl1->tabText(3), QStringLiteral("Scenarios"));
        p->Button1Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t{1});
        QVERIFY(dialogs_->errors[0].find("CALCULATION") != std::string::npos);
        dialogs_->errors.clear();

        fillSample();
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        const double baseline = st_->C_COEF;
        p->Edit1->setText(QStringLiteral("0, 2"));
        p->Edit2->setText(QStringLiteral("0,8"));  // a comma locale's 0.8 is two numbers here: 0 is refused
        p->Button1Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t{1});
        QCOMPARE(dialogs_->errors[0], std::string("The precipitation factor 0 must be above 0: it multiplies each day's precipitation"));
        dialogs_->errors.clear();
        p->Edit2->setText(QStringLiteral("0.8,1"));
        p->Button1Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QVERIFY(p->outcome());
        QCOMPARE(p->outcome()->scenarios.size(), std::size_t{4});
        QVERIFY(!p->Image1->pixmap().isNull());
        QCOMPARE(p->outcome()->figures[p->outcome()->baseline][0].r, baseline);

        // ΔT +2, factor 1: the right column, the top row (cells 56 by 42 mm from 28, 8).
        graph_->hide();
        QTest::mouseClick(p->Image1, Qt::LeftButton, {}, QPoint(112 * 4, 29 * 4));
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QVERIFY(graph_->isVisible());
        std::size_t warm = 0;
        for (std::size_t i = 0; i < p->outcome()->scenarios.size(); ++i)
            if (p->outcome()->scenarios[i].deltaT == 2 && p->outcome()->scenarios[i].precipFactor == 1) warm = i;
        QCOMPARE(st_->C_COEF, p->outcome()->figures[warm][0].r);
        QVERIFY(st_->C_COEF != baseline);
        QVERIFY(p->Label4->text().contains(QStringLiteral("ΔT 2 °C, precipitation × 1")));
    }

    // The months field: its errors name the tab's fields; the grid's deltas
    // apply to its months only, and a click reruns the cell over the same
    // months, giving the figures the grid found for it.
    void scenariosTabTakesMonths() {
        ScenarioPanel* p = main_->Scenarios;
        fillSample();
        main_->Button7Click();
        QVERIFY(dialogs_->errors.empty());
        const struct {
            const char *shifts, *months, *error;
        } refused[] = {
            {"0,2", "13", "The month 13 of the field \"Months\" is not a month: months run from 1 to 12"},
            {"0,2", "summer", "The field \"Months\" takes a month or a range of months such as 6-8 or 12-2, not \"summer\""},
            {"0,warm", "6-8", "The field \"Temperature shifts (°C)\" takes numbers separated by commas, and \"warm\" is not one"},
        };
        for (const auto& c : refused) {
            dialogs_->errors.clear();
            p->Edit1->setText(QString::fromUtf8(c.shifts));
            p->Edit2->setText(QStringLiteral("1"));
            p->Edit3->setText(QString::fromUtf8(c.months));
            p->Button1Click();
            QCOMPARE(dialogs_->errors.size(), std::size_t{1});
            QCOMPARE(dialogs_->errors[0], std::string(c.error));
        }
        dialogs_->errors.clear();
        p->Edit1->setText(QStringLiteral("0,2"));
        p->Edit2->setText(QStringLiteral("0.8,1"));
        p->Edit3->setText(QStringLiteral(" 6-8 "));
        p->Button1Click();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        const ScenarioOutcome& o = *p->outcome();
        QCOMPARE(o.scenarios.size(), std::size_t{4});
        for (const DeltaChange& d : o.scenarios) QCOMPARE(d.months.text(), std::string("6-8"));
        QVERIFY(p->Label4->text().contains(QStringLiteral("4 scenarios of months 6-8 run")));
        std::size_t warm = 0;
        for (std::size_t i = 0; i < o.scenarios.size(); ++i)
            if (o.scenarios[i].deltaT == 2 && o.scenarios[i].precipFactor == 1) warm = i;
        // The same shift over the whole year: another run.
        p->Edit3->clear();
        const ScenarioOutcome summer = o;
        p->Button1Click();
        QVERIFY(p->outcome()->figures[warm][0].meanGrowth != summer.figures[warm][0].meanGrowth);
        // Back to the summer grid, and its warm cell clicked.
        p->Edit3->setText(QStringLiteral("6-8"));
        p->Button1Click();
        QTest::mouseClick(p->Image1, Qt::LeftButton, {}, QPoint(112 * 4, 29 * 4));
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        QCOMPARE(st_->C_COEF, summer.figures[warm][0].r);
        QVERIFY(p->Label4->text().contains(QStringLiteral("in months 6-8")));
    }

    void axisTicksAreRoundNumbers() {
        const std::tuple<double, double, int, std::vector<double>> cases[] = {
            {0, 24000, 5, {0, 5000, 10000, 15000, 20000}},
            {0, 150, 5, {0, 50, 100, 150}},
            {0.3, 1, 5, {0.4, 0.6, 0.8, 1.0}},
            {0.9, 1, 5, {0.9, 0.92, 0.94, 0.96, 0.98, 1.0}},
            {-0.3, 1, 5, {0, 0.5, 1.0}},
            {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        };
        for (const auto& [low, high, most, expected] : cases) {
            const std::vector<double> ticks = axisTicks(low, high, most);
            QCOMPARE(ticks.size(), expected.size());
            for (std::size_t i = 0; i < ticks.size(); ++i) QVERIFY(std::abs(ticks[i] - expected[i]) < 1e-12);
        }
    }

    // The fields and the two boxes come back in the next session.
    // The results folder: empty, beside the parameter file, as always; where
    // that place cannot take files, the error says so before any run and
    // offers the field; a folder typed there takes the files of CALCULATION
    // and of every release, and is remembered.
    void resultsFolderIsChosenOnOpenData() {
        QVERIFY(main_->Edit11->text().isEmpty());
        writeFileAtomically(path("blocked.par"), readWholeFile(path("sample.par")));
        writeFileAtomically(path("blocked result"), "a file where the folder would go\n");
        fillSample("blocked.par");
        main_->PageControl1->setCurrentIndex(1);
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(1));
        const std::string& error = dialogs_->errors[0];
        QVERIFY2(error.find("Cannot create folder \"" + path("blocked result") + "\": \"" + path("blocked result") +
                            "\" is a file, not a folder\nThe result files cannot go there: choose another folder in "
                            "\"Results folder\" on \"Open Data\"") == 0,
                 error.c_str());
        QCOMPARE(main_->PageControl1->currentWidget(), main_->TabSheet1);
        QCOMPARE(main_->Edit11->selectedText(), main_->Edit11->text());
        QCOMPARE(st_->NUM, 0);  // nothing was run

        // Under a file: the same, naming the file in the way.
        main_->Edit11->setText(toQ(path("blocked result/deeper")));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        QVERIFY2(dialogs_->errors[1].find("\"" + path("blocked result") + "\" is a file") != std::string::npos,
                 dialogs_->errors[1].c_str());

        main_->Edit11->setText(toQ(path("chosen/results")));
        main_->Button7Click();
        QCOMPARE(dialogs_->errors.size(), std::size_t(2));
        const std::string table = path("chosen/results/site 1950 - 1959.dat");
        QVERIFY(QFileInfo::exists(toQ(table)));
        QVERIFY(QFileInfo::exists(toQ(path("chosen/results/site rate 1950 - 1959.dat"))));
        QFile::remove(toQ(table));
        main_->Edit11->setText(toQ(path("typed/not/pressed")));  // read at CALCULATION only
        releaseMouse(bar(1));
        QVERIFY(QFileInfo::exists(toQ(table)));
        QVERIFY(!QFileInfo::exists(toQ(path("typed"))));

        dialogs_->folderAnswer = path("browsed");
        main_->Button11->click();
        QCOMPARE(main_->Edit11->text(), toQ(path("browsed")));
        main_->close();
        TMainform next(*st_, *graph_, *dialogs_, [] { return &calibrate; });
        next.restoreInputs();
        QCOMPARE(next.Edit11->text(), toQ(path("browsed")));
        QSettings().remove(QStringLiteral("inputs/resultFolder"));
    }

    void inputsAreRememberedBetweenSessions() {
        fillSample();
        main_->CheckBox2->setChecked(true);
        main_->Edit9->setText(QStringLiteral("prcp=RR"));
        main_->ComboBox1->setCurrentIndex(2);
        main_->close();
        auto next = std::make_unique<TMainform>(*st_, *graph_, *dialogs_, [] { return &calibrate; });
        next->restoreInputs();
        QCOMPARE(next->Edit9->text(), QStringLiteral("prcp=RR"));
        QCOMPARE(next->ComboBox1->currentIndex(), 2);
        QCOMPARE(next->Edit1->text(), toQ(path("sample.par")));
        QCOMPARE(next->Edit8->text(), QStringLiteral("1959"));
        QVERIFY(next->CheckBox2->isChecked());
        QVERIFY(!next->CheckBox1->isChecked());
    }

    // CLOSE ends the program: the main window goes, the graph window with it.
    // Declared after the other window tests, since it asks the application to quit.
    // While an applied calibration is unsaved it asks first, and Cancel
    // keeps the window; SAVE RESULT on the Calibration tab saves as the one
    // on "Open Data" does, and then CLOSE asks nothing.
    void closeTakesBothWindows() {
        fillSample();
        main_->Button7Click();
        QVERIFY(graph_->isVisible());
        CalibrationPanel& panel = *main_->Calibration;
        panel.UntickAllButton->click();
        panel.Parameters->item(0, 0)->setCheckState(Qt::Checked);  // T1
        panel.VerificationYears->setText(QStringLiteral("none"));
        panel.Budget->setValue(40);
        panel.Folds->setValue(3);  // the most that 10 calibration years allow
        panel.StartClick();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
        panel.ApplyClick();
        QVERIFY2(dialogs_->errors.empty(), dialogs_->errors.empty() ? "" : dialogs_->errors[0].c_str());
        dialogs_->boxAnswer = Answer::Cancel;
        main_->Button10Click();
        QVERIFY(main_->isVisible());
        QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
        QVERIFY(dialogs_->boxes[0].rfind("Arbolab|The calibration applied to the trackbars is not saved.", 0) == 0);
        QCOMPARE(dialogs_->lastButtons, Buttons::OkCancelSafe);  // Enter keeps the window

        dialogs_->saveAnswer = path("calibrated.par");
        panel.SaveButton->click();
        QCOMPARE(dialogs_->boxes.back(), "Attention|Changing in parameters is saved in" + path("calibrated.par"));
        QCOMPARE(readParameterFile(path("calibrated.par")).P[1], st_->P1_TB);
        const auto& best = panel.result()->bestTuned;
        const auto t1 = std::find_if(best.begin(), best.end(), [](const auto& kv) { return kv.first == "P1"; });
        QVERIFY(t1 != best.end());
        QCOMPARE(st_->P1_TB, t1->second);
        const std::size_t asked = dialogs_->boxes.size();
        main_->Button10Click();
        QCOMPARE(dialogs_->boxes.size(), asked);
        QVERIFY(!main_->isVisible());
        QVERIFY(!graph_->isVisible());
    }

    // Pixels of each colour where the geometry puts them.
    void plotsPaintTheirColours() {
        QImage image(1145, 723, QImage::Format_RGB32);
        QImageCanvas canvas(image);
        struct View : GraphView {
            Canvas& c;
            explicit View(Canvas& cv) : c(cv) {}
            Canvas& image1() override { return c; }
            Canvas& image2() override { return c; }
            void showGraph() override {}
            void setLabel1(const StatLabel&) override {}
            void setLabel2(const StatLabel&) override {}
        } view(canvas);
        RunState st;
        INTEGER100 years;
        REAL100 simulated, observed;
        for (int k = 1; k <= 3; ++k) {
            years[k] = 2000 + k;
            simulated[k] = 0.5;
            observed[k] = 1.5;
        }
        GRAF(view, st, 3, years, simulated, observed);
        const PlotGeometry g = chronologyGeometry(1145, 723, 3, 1.5);
        const int midX = (g.x(1) + g.x(2)) / 2;
        QCOMPARE(image.pixelColor(midX, g.y(0.5)), QColor(0, 0, 128));  // navy
        QCOMPARE(image.pixelColor(midX, g.y(1.5)), QColor(128, 0, 0));  // maroon
        QCOMPARE(image.pixelColor(midX, g.Y1()), QColor(Qt::black));
        QCOMPARE(image.pixelColor(midX, 5), QColor(Qt::white));

        DELGRAF(view, st, 3, simulated);
        REAL100 next = simulated;
        for (int k = 1; k <= 3; ++k) next[k] = 0.8;
        GRAF2(view, st, 3, years, next, observed);
        QCOMPARE(image.pixelColor(midX, g.y(0.5)), QColor(0, 128, 0));  // previous curve, green
        QCOMPARE(image.pixelColor(midX, g.y(0.8)), QColor(0, 0, 128));
    }

    // The headless twin of the graph window: the figures where the labels stand.
    // The run as arbolab-cli makes it before --plots: its figures computed,
    // the labels still coloured against the start of the run.
    void figuresCarryTheLabels() {
        RunState st;
        SiteRunRequest request;
        request.inputs = {path("sample.par"), path("site1950.cli"), path("sample.crn"), "55.0", "1959"};
        (void)runSite(request, st);
        const std::vector<std::string> files = writeFigures(st, path("figures"));
        QCOMPARE(files.size(), std::size_t(2));
        const QImage indices(toQ(files[0]));
        QCOMPARE(indices.size(), QSize(1145, 723));
        const QColor expected = st.C_COEF > 0 ? QColor(0, 128, 0) : QColor(255, 0, 0);
        int found = 0;
        for (int y = 40; y < 56; ++y)
            for (int x = 552; x < 600; ++x) found += indices.pixelColor(x, y) == expected;
        QVERIFY(found > 5);
        QCOMPARE(QImage(toQ(files[1])).size(), QSize(1145, 723));
    }
};

// Runs with unusual inputs make their result folders where the program
// stands: the tests stand in a scratch folder, never in the source tree.
int main(int argc, char** argv) {
    // Offscreen, one screen of 1600 x 1000 pixels, as a laptop has.
    QTemporaryDir platformConfig;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && platformConfig.isValid()) {
        QFile config(platformConfig.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1600, "height": 1000}]})");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
        }
    }
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    QCoreApplication::setOrganizationName(QStringLiteral("ArbolabTests"));
    QCoreApplication::setApplicationName(QStringLiteral("gui_tests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    GuiTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "gui_test.moc"
