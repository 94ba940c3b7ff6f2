#include "platform/qimage_canvas.hpp"

#include <QPainter>
#include <QPen>

#include "platform/qt_text.hpp"

namespace arbolab {
namespace {

// Line ends and outlines exclude the far pixel, as the plots' geometry
// assumes: a rectangle (x1, y1, x2, y2) covers x1..x2-1 and y1..y2-1.
QPen penOf(const QColor& colour, int width) {
    QPen pen(colour);
    pen.setWidth(width < 1 ? 1 : width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

void QImageCanvas::setPen(Colour colour, int width) {
    pen_ = toQColor(colour);
    penWidth_ = width;
}

void QImageCanvas::setBrushSolid(Colour colour) {
    brush_ = toQColor(colour);
    brushClear_ = false;
}

void QImageCanvas::setBrushClear() { brushClear_ = true; }

void QImageCanvas::setFontSize(int points) {
    if (points > 0) font_.setPointSize(points);
}

void QImageCanvas::fillRect(int x1, int y1, int x2, int y2) {
    if (brushClear_ || x2 <= x1 || y2 <= y1) return;
    QPainter p(&image_);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), brush_);
}

void QImageCanvas::moveTo(int x, int y) { at_ = QPoint(x, y); }

void QImageCanvas::lineTo(int x, int y) {
    QPainter p(&image_);
    p.setPen(penOf(pen_, penWidth_));
    p.drawLine(at_, QPoint(x, y));
    at_ = QPoint(x, y);
}

void QImageCanvas::rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    QPainter p(&image_);
    if (!brushClear_) p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), brush_);
    p.setPen(penOf(pen_, penWidth_));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void QImageCanvas::textOut(int x, int y, const std::string& text) {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::black);  // texts keep the font's own colour, not the pen's
    const QFontMetrics m(font_);
    if (!brushClear_) p.fillRect(QRect(x, y, m.horizontalAdvance(toQ(text)), m.height()), brush_);
    p.drawText(QPoint(x, y + m.ascent()), toQ(text));
}

}  // namespace arbolab
