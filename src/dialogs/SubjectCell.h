#pragma once
// How a subject's cell of the parameter table is drawn: the group number in a small bold box at
// the cell's top-left corner, the cell's name beside it on one line, centred, at the bottom.
//
// The group box is the rectangle from (left - 1, top - 1) to (left + 14, top + 12), 15 by 13
// pixels; the name is drawn in the cell with its left edge 12 pixels further right.

#include "editor/GridCanvas.h"

class CSubjectParam;

// The bold font of the group number: character height 10.
CGridFont GroupNumberFont();
// The group number box; cellFont is selected again afterwards.
void DrawSubjectGroup(CGridCanvas& canvas, const CPixelRect& cell, const CSubjectParam& param,
                      const CGridFont& cellFont);
// The group box, then the name.
void DrawSubjectCell(CGridCanvas& canvas, const CPixelRect& cell, const CSubjectParam& param,
                     const CGridFont& cellFont);
