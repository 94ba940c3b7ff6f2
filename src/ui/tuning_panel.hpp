#pragma once
// The "Model Parametrization" tab's content: Label4, 21 trackbars with their
// labels, and the "Soil Melting" cover panel. Moving a trackbar marks and
// sets its parameter; releasing one runs the live recalculation. Under each
// name a tag gives the parameter's key and unit and says whether it is
// tuned, that is whether its trackbar's value replaces the parameter file's;
// its tooltip says what the parameter does in the model.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "platform/dialogs.hpp"
#include "platform/panel.hpp"
#include "platform/trackbar.hpp"

namespace arbolab {

struct RunState;
struct TrackBarRule;

class TuningPanel : public QWidget {
public:
    // `recalculate` is the live recalculation; it returns a problem to report
    // after a complete run (empty when there is none) and throws when the
    // run failed.
    TuningPanel(RunState& state, Dialogs& dialogs, std::function<std::string()> recalculate,
                QWidget* parent = nullptr);

    // After CALCULATION: every trackbar to the position of the value the run
    // used, TrackBar1 … TrackBar20, TrackBar25; a move runs its change handler.
    void positionTrackBars();

    // The live recalculation as a release runs it, without naming a
    // parameter in Label4 (the trackbars were set all at once).
    void recalculate();

    // Another parameter file: the panel as the program starts, every mark
    // cleared, every trackbar at its start position without a change
    // handler run, every label with its initial caption.
    void resetToStart();

    // "Clear tuned marks": the parameter file's values again. Clears every
    // mark, reruns as a release does (when there was a run), then stands
    // each trackbar at its value without marking it.
    void ClearMarksClick();
    std::function<void()> marksCleared;  // told before the rerun

    TrackBar* trackBar(int number) const { return trackBars_.at(number); }
    QLabel* label(int number) const { return labels_.at(number); }  // the trackbar's label
    QLabel* tag(int number) const { return tags_.at(number); }      // key, and whether tuned

    QLabel* Label4;
    Panel* Panel1;
    QPushButton* ClearMarksButton;
    QLabel* MarksLegend;

private:
    void change(const TrackBarRule& rule, int position);
    void release(const TrackBarRule* rule);
    void writeCaption(const TrackBarRule& rule, int position, double value);
    void showMark(const TrackBarRule& rule);
    void showMarks();

    RunState& st_;
    Dialogs& dialogs_;
    std::function<std::string()> recalculate_;
    std::array<TrackBar*, 26> trackBars_{};
    std::array<QLabel*, 26> labels_{};
    std::array<QLabel*, 26> tags_{};
};

}  // namespace arbolab
