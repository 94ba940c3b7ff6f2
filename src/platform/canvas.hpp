#pragma once
// The drawing surface the plots draw on: what an image control's canvas
// offers. Colours are 24-bit, blue in the high byte and red in the low byte.
#include <cstdint>
#include <string>

namespace arbolab {

using Colour = std::uint32_t;
inline constexpr Colour clWhite = 0xFFFFFF;
inline constexpr Colour clBlack = 0x000000;
inline constexpr Colour clNavy = 0x800000;
inline constexpr Colour clMaroon = 0x000080;
inline constexpr Colour clGreen = 0x008000;
inline constexpr Colour clRed = 0x0000FF;

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setPen(Colour colour, int width) = 0;
    virtual void setBrushSolid(Colour colour) = 0;
    virtual void setBrushClear() = 0;
    virtual void setFontSize(int points) = 0;
    // Fills from (x1, y1) up to, not including, (x2, y2) with the brush.
    virtual void fillRect(int x1, int y1, int x2, int y2) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Outline with the pen, inside filled with the brush unless it is clear.
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // Text with its top-left corner at (x, y); transparent under a clear brush.
    virtual void textOut(int x, int y, const std::string& text) = 0;
};

}  // namespace arbolab
