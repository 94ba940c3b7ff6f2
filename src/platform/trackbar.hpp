#pragma once
// A horizontal trackbar with the three events the tuning panel is built on:
// a change whenever the position changes (by the user or by code, never for
// the position it already has; code positions are clamped into the range),
// and a release of any mouse button or any key, moved or not.
#include <QSlider>

namespace arbolab {

class TrackBar : public QSlider {
    Q_OBJECT
public:
    TrackBar(int min, int max, int position, QWidget* parent = nullptr);
    int position() const { return value(); }
    void setPosition(int p) { setValue(p); }  // clamps; emits changed only on a change

signals:
    void changed(int position);
    void keyReleased();
    void mouseReleased();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace arbolab
