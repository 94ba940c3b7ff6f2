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

void TrackBar::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    // A held key repeats its presses; only the real release counts.
    if (!event->isAutoRepeat()) emit keyReleased();
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    emit mouseReleased();
}

}  // namespace arbolab
