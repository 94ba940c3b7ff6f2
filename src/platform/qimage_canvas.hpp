#pragma once
// The canvas over a QImage: what the plots draw through in the graph window
// and in the figures the headless command writes.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>

#include "platform/canvas.hpp"

namespace arbolab {

// Colours arrive blue-high, red-low; QColor wants red, green, blue.
inline QColor toQColor(Colour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

class QImageCanvas : public Canvas {
public:
    explicit QImageCanvas(QImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void setPen(Colour colour, int width) override;
    void setBrushSolid(Colour colour) override;
    void setBrushClear() override;
    void setFontSize(int points) override;
    void fillRect(int x1, int y1, int x2, int y2) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void textOut(int x, int y, const std::string& text) override;

private:
    QImage& image_;
    QColor pen_{Qt::black};
    int penWidth_ = 1;
    QColor brush_{Qt::white};
    bool brushClear_ = false;
    QFont font_;
    QPoint at_;
};

}  // namespace arbolab
