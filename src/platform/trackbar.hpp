#pragma once
// A horizontal trackbar with the three events the tuning panel is built on:
// a change whenever the position changes (by the user or by code, never for
// the position it already has; code positions are clamped into the range),
// and a release of any mouse button or any key, moved or not. A key counts
// only when the trackbar also had its press: the release of the key that
// closed a dialog is not the user's.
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
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int pressedKey_ = 0;  // the key pressed here and not yet released; 0 for none
};

}  // namespace arbolab
