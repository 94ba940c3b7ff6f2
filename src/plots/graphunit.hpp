#pragma once
// The graph window: the chronology plot with the two agreement figures over
// it, and the growth-rate plot, on two tabs. Created hidden; every plot
// shows it and brings it to the front; closing it only hides it.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <functional>

#include "platform/image_control.hpp"
#include "plots/plots.hpp"

namespace arbolab {

class TGraphform : public QWidget, public GraphView {
public:
    explicit TGraphform(QWidget* parent = nullptr);

    Canvas& image1() override { return Image1->canvas(); }
    Canvas& image2() override { return Image2->canvas(); }
    void showGraph() override;
    void setLabel1(const StatLabel& correlation) override;
    void setLabel2(const StatLabel& synchronicity) override;
    bool valueLabels() const override { return ValuesBox->isChecked(); }

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ImageControl* Image1;
    ImageControl* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* CorrelationName;    // "r", left of Label1
    QLabel* SynchronicityName;  // "synchronicity", left of Label2
    QCheckBox* ValuesBox;       // "Values": the points' values on the chronology plot
    QPushButton* ExportButton;          // "Export figures…", beside the tabs
    std::function<void()> exportFigures;  // what it does; set by the main window

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Once, before it is first shown: beside the program's other window
    // where its screen has room, otherwise at its designed place; inside
    // the screen either way.
    void placeOnScreen();
    bool placed_ = false;
};

// A window's frame moved the least distance that puts it inside the screen's
// available area, its size kept; one larger than the area starts at its top
// left, so the title bar stays within reach.
QRect placedInside(const QRect& frame, const QRect& available);

// Where the graph window's frame goes, of the designed frame `designed`,
// beside the main window's frame `mainFrame` in the available area: to its
// right, else to its left, at the designed size; else on the wider side,
// narrowed to the room there when that is a readable width; else at its
// designed height against the far edge of the wider side, over as little
// of the main window as it can. Never larger than the area, and inside it.
QRect placedBeside(const QRect& designed, const QRect& mainFrame, const QRect& available);
inline constexpr int READABLE_GRAPH_WIDTH = 640;

}  // namespace arbolab
