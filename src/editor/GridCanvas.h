#pragma once
// The drawing surface of a grid view: what a grid and its cells need to paint themselves, and
// nothing more. The window layer implements it over its painter; tests record the calls.
//
// Coordinates are logical pixels of the grid (the scroll position is already applied), x to the
// right and y downward. A rectangle covers left <= x < right and top <= y < bottom. Texts are
// the program's 8-bit texts; the implementation converts them when it draws.

#include "treatment/geometry/PixelGeometry.h"

#include <cstdint>
#include <string>

// A font as a grid asks for it. The height is in logical pixels; a negative height is the
// character height (the grid's own font has height -font size).
struct CGridFont {
    enum Weight : int32_t { Normal = 400, Bold = 700 };

    std::string m_face;
    int32_t m_height = 0;
    int32_t m_weight = Normal;

    friend bool operator==(const CGridFont&, const CGridFont&) = default;
};

enum class ETextAlign { Left, Center, Right };
enum class EVerticalAlign { Top, Center, Bottom };

class CGridCanvas {
public:
    virtual ~CGridCanvas() = default;

    // The part of the grid that has to be painted.
    virtual CPixelRect GetClipBox() const = 0;
    // The font of the texts drawn from now on.
    virtual void SelectFont(const CGridFont& font) = 0;
    // Paints the rectangle in the background colour.
    virtual void FillBackground(const CPixelRect& rect) = 0;
    // A 1-pixel line from `from` up to, not including, `to`.
    virtual void DrawLine(CPixelPoint from, CPixelPoint to) = 0;
    // The text on one line inside the rectangle, placed by the two alignments and clipped to it.
    virtual void DrawText(const CPixelRect& rect, const std::string& text, ETextAlign align,
                          EVerticalAlign verticalAlign) = 0;
    // A 1-pixel black frame along the inside of the rectangle.
    virtual void DrawFrame(const CPixelRect& rect) = 0;
    // Inverts the colours of the rectangle; inverting twice restores them.
    virtual void InvertRect(const CPixelRect& rect) = 0;
};
