#include "platform/image_control.hpp"

#include <QPainter>

namespace arbolab {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {}

Canvas& ImageControl::canvas() {
    const QSize want = size().isValid() && !size().isEmpty() ? size() : QSize(1, 1);
    if (image_.size() != want) {
        QImage grown(want, QImage::Format_RGB32);
        grown.fill(Qt::white);
        if (!image_.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, image_);
        }
        image_ = std::move(grown);
    }
    update();
    return canvas_;
}

void ImageControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

}  // namespace arbolab
