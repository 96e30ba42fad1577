/*
 * Draws a subject's cell, the group number first and the name after it, and leaves the caller's
 * cell font selected on the canvas.
 */
#include "dialogs/SubjectCell.h"

#include "treatment/params/Params.h"

#include <string>

CGridFont GroupNumberFont() { return CGridFont{"", -10, CGridFont::Bold}; }

void DrawSubjectGroup(CGridCanvas& canvas, const CPixelRect& cell, const CSubjectParam& param,
                      const CGridFont& cellFont)
{
    canvas.SelectFont(GroupNumberFont());
    const CPixelRect box{cell.left - 1, cell.top - 1, cell.left + 14, cell.top + 12};
    canvas.DrawText(box, std::to_string(param.GetGroup()), ETextAlign::Center,
                    EVerticalAlign::Center);
    canvas.DrawFrame(box);
    canvas.SelectFont(cellFont);
}

void DrawSubjectCell(CGridCanvas& canvas, const CPixelRect& cell, const CSubjectParam& param,
                     const CGridFont& cellFont)
{
    DrawSubjectGroup(canvas, cell, param, cellFont);
    CPixelRect name = cell;
    // Counted from the cell, not from the box: in a cell starting at 100 the box ends at 114 and
    // the name's area begins at 112.
    name.left += 12;
    canvas.DrawText(name, param.GetName(), ETextAlign::Center, EVerticalAlign::Bottom);
}
