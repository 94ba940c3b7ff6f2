#pragma once
// The graph window: the chronology plot with the two agreement figures over
// it, and the growth-rate plot, on two tabs. Created hidden; every plot
// shows it and brings it to the front; closing it only hides it.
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

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ImageControl* Image1;
    ImageControl* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* ExportButton;          // "Export figures…", beside the tabs
    std::function<void()> exportFigures;  // what it does; set by the main window

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Once, before it is first shown: within the screen the program's
    // other window is on, at its designed size.
    void placeOnScreen();
    bool placed_ = false;
};

// A window's frame moved the least distance that puts it inside the screen's
// available area, its size kept; one larger than the area starts at its top
// left, so the title bar stays within reach.
QRect placedInside(const QRect& frame, const QRect& available);

}  // namespace arbolab
