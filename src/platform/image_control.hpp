#pragma once
// An image control with a drawable bitmap: the plots draw on its canvas and
// the widget shows the bitmap. The bitmap takes the control's current size
// whenever a plot starts drawing, so the plots follow a resized window.
#include <QImage>
#include <QWidget>

#include "platform/qimage_canvas.hpp"

namespace arbolab {

class ImageControl : public QWidget {
public:
    explicit ImageControl(QWidget* parent = nullptr);
    // The canvas for the next drawing, at the control's current size.
    Canvas& canvas();
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QImageCanvas canvas_{image_};
};

}  // namespace arbolab
