#pragma once
// A canvas that only records what is drawn on it, one line per call, so the
// plot geometry can be checked exactly without pixels.
#include <string>
#include <vector>

#include "platform/canvas.hpp"

namespace arbolab {

class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(int width, int height) : width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    void setPen(Colour c, int w) override { add("pen " + hex(c) + " " + std::to_string(w)); }
    void setBrushSolid(Colour c) override { add("brush " + hex(c)); }
    void setBrushClear() override { add("brush clear"); }
    void setFontSize(int p) override { add("font " + std::to_string(p)); }
    void fillRect(int x1, int y1, int x2, int y2) override { add("fill " + four(x1, y1, x2, y2)); }
    void moveTo(int x, int y) override { add("move " + two(x, y)); }
    void lineTo(int x, int y) override { add("line " + two(x, y)); }
    void rectangle(int x1, int y1, int x2, int y2) override { add("rect " + four(x1, y1, x2, y2)); }
    void textOut(int x, int y, const std::string& t) override { add("text " + two(x, y) + " " + t); }

    std::vector<std::string> calls;

private:
    void add(std::string s) { calls.push_back(std::move(s)); }
    static std::string two(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }
    static std::string four(int a, int b, int c, int d) { return two(a, b) + " " + two(c, d); }
    static std::string hex(Colour c) {
        static const char* digits = "0123456789ABCDEF";
        std::string s(6, '0');
        for (int i = 5; i >= 0; --i, c >>= 4) s[static_cast<std::size_t>(i)] = digits[c & 0xF];
        return s;
    }
    int width_, height_;
};

}  // namespace arbolab
