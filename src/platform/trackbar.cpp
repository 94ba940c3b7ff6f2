#include "platform/trackbar.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace arbolab {

TrackBar::TrackBar(int min, int max, int position, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(min, max);
    setValue(position);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, &TrackBar::changed);
}

void TrackBar::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) pressedKey_ = event->key();
    QSlider::keyPressEvent(event);
}

void TrackBar::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    // A held key repeats its presses; only the real release counts, and only
    // of a key pressed here.
    if (event->isAutoRepeat() || event->key() != pressedKey_) return;
    pressedKey_ = 0;
    emit keyReleased();
}

void TrackBar::focusOutEvent(QFocusEvent* event) {
    pressedKey_ = 0;  // a dialog took the keyboard: its key is not ours
    QSlider::focusOutEvent(event);
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    emit mouseReleased();
}

}  // namespace arbolab
