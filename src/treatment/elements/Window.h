#pragma once
// The box base. A screen is made of boxes, rectangles placed one after the other in the part of
// the subject's screen that the boxes before them left. Every box has a name, a frame flag, six
// geometry texts (a number or an expression followed by "p" for pixels or "%" for percent of the
// available extent; "0" and the empty text are allowed), four cut flags that say how the
// remaining area shrinks after the box is placed, a display condition and its own on/off
// triggers. The box kinds are in Boxes.h and ItemBoxes.h.
//
// The parsed display condition is always the parse of the display condition text, or of "TRUE"
// when the text is empty (null only when the text does not parse).

#include "treatment/elements/ElementConditions.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;
class EEXWindow_visitor;
struct CPixelRect;

// Where the buttons of an item and button box stand; the words are those of the text form.
enum EButtonPosition : int32_t {
    buttonTopLeft = 0,
    buttonTopMiddle = 1,
    buttonTopRight = 2,
    buttonMiddleLeft = 3,
    buttonMiddleMiddle = 4,
    buttonMiddleRight = 5,
    buttonBottomLeft = 6,
    buttonBottomMiddle = 7,
    buttonBottomRight = 8,
};
// Buttons side by side (0) or one below the other (any other value).
enum EButtonSequence : int32_t {
    sequenceHorizontal = 0,
    sequenceVertical = 1,
};
// "TOPLEFT" .. "BOTTOMRIGHT"; the empty text for any other number.
const char* ButtonPositionName(int32_t position);
// "HORIZONTAL" for 0, "VERTICAL" for any other value.
const char* ButtonSequenceName(int32_t sequence);

// The geometry text of a box width or height stored by old documents as a single-precision
// number with a flag saying whether it is a fraction of the screen: a fraction becomes percent
// with one decimal ("%.1f", then " %": 0.25 gives "25.0 %"), any other value whole pixels
// ("%.0f", then " p": 120 gives "120 p"). The result replaces text.
void ConvertOldBoxSize(std::string& text, float value, bool isFraction);

class EEXWindow : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // All texts empty, then the box defaults.
    EEXWindow();
    ~EEXWindow() override;

    EEXWindow* Clone() const override;
    // The plain box copies its triggers too.
    EEXWindow* CloneWithoutChildren() const override { return Clone(); }

    // A box holds its on/off triggers, anywhere among its children.
    bool CanContain(const EEXStageTreeItem& child) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The box's on/off triggers (RuntimeHooks.cpp).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Declaring visits the triggers; collecting takes the display condition and the six
    // geometry expressions under globals and subjects, then visits the triggers. A box takes
    // no part in collecting input variables (VariablePasses.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // The box defaults: name empty, frame on, cut flags off, display condition empty (parsed
    // as "TRUE"); the geometry texts are not touched.
    void InitDefaults();
    // The box part of every copy: id, name, frame, geometry, cut flags and the display
    // condition (parsed again); the triggers are cloned, or deleted when withoutChildren is set.
    // Nothing when source is this box.
    void CopyFrom(const EEXWindow& source, bool withoutChildren);
    // The box part of every box's stored form: the name, the frame and cut flags, the six
    // geometry texts, the display condition and the triggers; documents before version 4 keep
    // the placement in old numbers, turned into geometry texts. Reading parses the display
    // condition again.
    void Serialize(CVersionArchive& ar) override;

    const std::string& GetDisplayCondition() const { return m_displaycondition.GetText(); }
    // Sets the display condition and parses it ("TRUE" for the empty text).
    void SetDisplayCondition(const std::string& condition) { m_displaycondition.Set(condition); }
    const CCalcExpression* GetParsedDisplayCondition() const
    {
        return m_displaycondition.GetParsed();
    }

    // Calls the visitor's operation for the box's own class. The plain box calls none.
    virtual void Accept(EEXWindow_visitor& visitor);

    // ---- Placement on a subject's screen (BoxGeometry.cpp) ----------------------------------
    // The expression of a geometry text, and its unit ("p", "%" or empty): the text trimmed of
    // blanks; "0" is parsed as it stands (no unit); otherwise the last character is the unit
    // and must be "p" or "%", and the rest is parsed. Null for an empty text, another unit or
    // an expression that does not parse.
    static std::unique_ptr<CCalcExpression> ParseGeometryValue(const std::string& text,
                                                               std::string& unit);
    // The pixels of a geometry text on an axis of the extent: "%" the share of the extent
    // truncated toward zero, "p" the value rounded with halves up, "0" nothing but 0. False,
    // with pixels untouched, when the text has no expression, its value is not a finite number,
    // or a text without unit is not 0.
    static bool EvaluateGeometryValue(int32_t extent, const std::string& text, int32_t& pixels,
                                      CMultiVarTable& tables);
    // Places the box on one axis between the near and the far coordinate from the near
    // distance, the size and the far distance: a text counts as given when it evaluates
    // (EvaluateGeometryValue with the axis's extent); a text that does not is treated as not
    // given. All three given are proportions of the extent.
    virtual void PlaceBox(int32_t nearEdge, int32_t farEdge, const std::string& nearText,
                          const std::string& sizeText, const std::string& farText, int32_t& start,
                          int32_t& end, CMultiVarTable& tables) const;
    // The box's rectangle inside the remaining free rectangle of the screen; the cut flags
    // then shrink the remaining rectangle (left, right, top, bottom in this order).
    virtual CPixelRect CutRemainingRect(CPixelRect& remaining, CMultiVarTable& tables) const;

    std::string m_name;
    int32_t hasframe = 1;
    std::string left;
    std::string right;
    std::string width;
    std::string top;
    std::string bottom;
    std::string height;
    int32_t cutleft = 0;
    int32_t cutright = 0;
    int32_t cuttop = 0;
    int32_t cutbottom = 0;
    // The box's on/off triggers.
    EEXStageTreeItemArray m_triggers;

private:
    CDefaultTrueCondition m_displaycondition;

public:
    // Text form, the same for every box: the box keyword (ExportKeyword), the quoted name,
    // the options (ExportOptions: the common box options first, then those of each class from
    // the base down) and the children (ExportChildren: the on/off triggers first). A box read
    // from a text starts with empty geometry, no cut flags and no display condition
    // (ResetForImport), so that what the text leaves out reads back empty.
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
    void ResetForImport() override;
    virtual void ExportKeyword(EEXExportFile& file) const;
    virtual void ExportOptions(EEXExportFile& file) const;
    virtual void ExportChildren(EEXExportFile& file) const;
};

class EEXSlideShowWindow;
class EEXPlotWindow;
class EEXMultimediaWindow;
class EEXMessageWindow;
class EEXGridWindow;
class EEXDialogWindow;
class EEXItemButtonWindow;
class EEXHistoryWindow;
class EEXInfoItemGroupWindow;
class EEXHelpWindow;
class EEXHeaderWindow;
class EEXShowContractWindow;
class EEXMakeContractWindow;
class EEXContractWorkWindow;
class EEXContainerWindow;
class EEXChatterbox;
class EEXButtonWindow;

// One operation per box class, for the walks that treat boxes by kind (the table renaming). The
// default operations do nothing.
class EEXWindow_visitor {
public:
    virtual ~EEXWindow_visitor() = default;
    virtual void Visit(EEXSlideShowWindow&) {}
    virtual void Visit(EEXPlotWindow&) {}
    virtual void Visit(EEXMultimediaWindow&) {}
    virtual void Visit(EEXMessageWindow&) {}
    virtual void Visit(EEXGridWindow&) {}
    virtual void Visit(EEXDialogWindow&) {}
    virtual void Visit(EEXItemButtonWindow&) {}
    virtual void Visit(EEXHistoryWindow&) {}
    virtual void Visit(EEXInfoItemGroupWindow&) {}
    virtual void Visit(EEXHelpWindow&) {}
    virtual void Visit(EEXHeaderWindow&) {}
    virtual void Visit(EEXShowContractWindow&) {}
    virtual void Visit(EEXMakeContractWindow&) {}
    virtual void Visit(EEXContractWorkWindow&) {}
    virtual void Visit(EEXContainerWindow&) {}
    virtual void Visit(EEXChatterbox&) {}
    virtual void Visit(EEXButtonWindow&) {}
};
