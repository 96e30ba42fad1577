#pragma once
// The plot items of a plot box (PlotWindow.h): axes, graphs over the records of a table, lines,
// pies, points, rectangles, texts and the plot inputs that say what a subject's click, key or
// mouse movement inside the box does. Every position, size, colour and visibility setting is an
// expression text of the treatment language, kept as written; the server keeps, copies, numbers,
// stores and compiles plot items, the clients draw them.
//
// Invariants:
// - Every plot item has a name, a display condition (empty: always shown) and its own children,
//   nested plot items; a plot input also holds checkers and programs.
// - The settings of each kind are a plain struct (CPlotAxisSettings, ...) that the item class
//   derives from, so a copy takes them whole. Compiled forms belong to the item itself, are
//   move-only and are never copied or stored: a copy, a loaded item and a cleared item are
//   uncompiled.
// - Binding and compiling for a run (PlotBinding.cpp): the variable passes declare and collect
//   what the settings use, in the table context of the item (a graph's table, a plot input's
//   table); Precompile compiles each item once, its plot inputs first. A setting without
//   compiled form (empty without fallback, or not compiled) counts as absent: the evaluation
//   operations (PlotEvaluation.cpp) never read a value that was not computed.

#include "treatment/geometry/PixelGeometry.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>
#include <vector>

class CPrecompiledBooleanExpression;
class CPrecompiledColorExpression;
class CPrecompiledRealExpression;
class CVarTableCursor;
struct CPlotLineGeometry;
struct PlotMapping;

// Which axis a plot axis is; the words are those of the text form.
enum EPlotAxisKind : int32_t {
    plotAxisY = 0,  // "Y"
    plotAxisX = 1,  // "X"
};
// What a plot input does.
enum EPlotInputAction : int32_t {
    plotInputNew = 0,     // "NEW": a new record is made
    plotInputSelect = 1,  // "SELECT": a record is selected
    plotInputDrag = 2,    // "DRAG": a point is dragged
};
// What a subject does to cause a plot input.
enum EPlotInputEvent : int32_t {
    plotEventLeftClick = 0,   // "LEFTCLICK"
    plotEventRightClick = 1,  // "RIGHTCLICK"
    plotEventKeyPressed = 2,  // "KEYPRESSED"
    plotEventMouseEnter = 3,  // "MOUSEENTER"
    plotEventMouseLeave = 4,  // "MOUSELEAVE"
};
// The modifier keys of a key press, as a set of bits.
enum EKeyModifier : int32_t {
    keyModifierShift = 1,  // "SHIFT"
    keyModifierAlt = 2,    // "ALT"
    keyModifierCtrl = 4,   // "CTRL"
};
// The alignments of a plot text.
enum EHorizontalAlignment : int32_t {
    alignLeft = 0,    // "LEFT"
    alignCenter = 1,  // "CENTER"
    alignRight = 2,   // "RIGHT"
};
enum EVerticalAlignment : int32_t {
    alignTop = 0,             // "TOP"
    alignFirstLine = 1,       // "FIRSTLINE"
    alignVerticalCenter = 2,  // "CENTER"
    alignBottom = 3,          // "BOTTOM"
};

// The base of every plot item, and a plot item of its own (it has no kind of its own in the
// text import, but it may be read, copied and stored). The plain item accepts plot inputs as
// children.
class EEXPlotItem : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXPlotItem)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The rule every plot element runs: a display condition that is set parses and passes its
    // check (silent: the language says why).
    bool CheckDisplayCondition(CMultiVarTable& tables) const;

    // No name, always displayed, no children, not compiled.
    EEXPlotItem();
    EEXPlotItem(const EEXPlotItem&) = delete;
    EEXPlotItem& operator=(const EEXPlotItem&) = delete;
    ~EEXPlotItem() override;

    EEXPlotItem* Clone() const override;
    // A clone that is then cleared: the settings without children (and, for a plot input,
    // without checkers and programs).
    EEXPlotItem* CloneWithoutChildren() const override;

    bool CanContain(const EEXStageTreeItem& child) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // True when a child answers true; the count is the children's sum.
    bool HasInput() const override;
    bool HasEndingButton() const override;
    int32_t CountEndingButtons() const override;
    bool HasNoRecordButton() const override;

    // Deletes the children and releases the compiled forms.
    virtual void Clear();
    // Unless source is this item: releases the compiled forms, then takes the id, the name,
    // the display condition and clones of the children.
    void CopyFrom(const EEXPlotItem& source);
    // The item part of every plot item: the name, the display condition and the children.
    // Reading clears the item first (documents before version 20 have no name, those before
    // version 27 no display condition here).
    void Serialize(CVersionArchive& ar) override;

    // Declaring and defining: every kind visits its children with itself on the path (the
    // graph and the plot input set their table contexts first); the plain item (of exactly
    // this class) visits none. Collecting: each kind collects its settings and then its
    // children; the plain item its display condition only.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;
    // Nothing when compiled; otherwise the display condition and the plot inputs among the
    // children, the compiled mark, then the item's own settings and further children
    // (PrecompileSettings). The mode is passed on unchanged.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // The display condition compiled as a truth value when it is not empty.
    void PrecompileDisplayCondition(CMultiVarTable& tables, int32_t mode);
    // Precompile of every child that is a plot input, in order.
    void PrecompileInputs(CMultiVarTable& tables, int32_t mode);
    // The value of the compiled display condition; true when there is none.
    bool IsDisplayed(CMultiVarTable& tables) const;

    std::string m_name;
    // Boolean expression; the item is shown only while it holds. Empty: always.
    std::string displaycondition;
    // Nested plot items.
    EEXStageTreeItemArray m_children;

protected:
    // The item's own settings and the children that are not compiled before, once the mark is
    // set. The plain item and the axis have none.
    virtual void PrecompileSettings(CMultiVarTable& tables, int32_t mode);
    // True for an item of exactly this class, not of a kind derived from it.
    bool IsPlainItem() const;
    // The passes over the children, with the item on the path.
    void DeclareChildVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path);
    void CollectChildVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path);
    void CollectChildInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                                    EEXStageTreeItemPath* path);

    std::unique_ptr<CPrecompiledBooleanExpression> m_compiledDisplayCondition;

public:
    // Text form (PlotText.cpp), the same for every plot item: the keyword (ExportKeyword;
    // "plotitem" for the plain item, which no reader takes), the quoted name, the options
    // (ExportOptions: "displaycondition", then the options of the kind) and the children
    // (ExportChildren).
    void ExportText(EEXExportFile& file) const override;
    bool ImportHeader(EEXImportFile& file) override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
    virtual void ExportKeyword(EEXExportFile& file) const;
    virtual void ExportOptions(EEXExportFile& file) const;
    virtual void ExportChildren(EEXExportFile& file) const;
};

// A new item of class T with the copy of item (its copy body CopyFrom): the plot items' Clone.
template <class T>
T* ClonePlotItem(const T& item)
{
    auto copy = std::make_unique<T>();
    copy->CopyFrom(item);
    return copy.release();
}

// ---- Axis ---------------------------------------------------------------------------------------

struct CPlotAxisSettings {
    int32_t axis = plotAxisX;
    // Expressions: where the axis lies, the range it covers, the tick distance, the grid lines
    // (first, last, step) and the distance of the data labels.
    std::string position;
    std::string from;
    std::string to;
    std::string tickdistance;
    std::string gridfrom;
    std::string gridto;
    std::string gridincrement;
    std::string datalabeldistance;
    // A text with inserts when it begins with "<>" or "!", otherwise an expression.
    std::string datalabelformat;
    // A text with inserts.
    std::string caption;
    std::string linecolor;
    std::string linewidth;
};

class EEXPlotAxis : public EEXPlotItem, public CPlotAxisSettings {
    VX_DECLARE_CLASS(EEXPlotAxis)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // The x axis, every expression empty.
    EEXPlotAxis() = default;
    EEXPlotAxis* Clone() const override { return ClonePlotItem(*this); }
    // The item part and the settings; nothing when source is this axis.
    void CopyFrom(const EEXPlotAxis& source);
    // The item part, then the settings.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plotaxis".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
};

// ---- Graph --------------------------------------------------------------------------------------

struct CPlotGraphSettings {
    // The records of `table` that meet `condition`, in the order of `sorting` (";"-separated
    // keys, each optionally led by "+" or "-").
    std::string table = "contracts";
    std::string condition = "TRUE";
    std::string sorting;
    // The line joining the points of consecutive records (no colour: no line) and the fill.
    std::string connectioncolor;
    std::string connectionwidth;
    std::string fillcolor;
    int32_t filltoxaxis = 0;
    int32_t connecttopreviouspoint = 0;
};

// Shows its child items for each selected record of a table. Accepts every plot item.
class EEXPlotGraph : public EEXPlotItem, public CPlotGraphSettings {
    VX_DECLARE_CLASS(EEXPlotGraph)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // Every record of "contracts", unsorted, no connection line, no fill.
    EEXPlotGraph();
    ~EEXPlotGraph() override;
    EEXPlotGraph* Clone() const override { return ClonePlotItem(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    void ReleasePrecompiled() override;

    // The item part and the settings; nothing when source is this graph.
    void CopyFrom(const EEXPlotGraph& source);
    // The item part, then the settings (documents before version 20 do not connect to the
    // previous point).
    void Serialize(CVersionArchive& ar) override;

    // The children see the graph's table at record 0 (the passes) or at its last record
    // (compiling).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // False when there is no connection colour; else true and the colour.
    bool GetConnectionColor(CMultiVarTable& tables, int32_t& colour) const;
    // The connection width truncated; 0 when there is none.
    int32_t GetConnectionWidth(CMultiVarTable& tables) const;
    bool GetFillColor(CMultiVarTable& tables, int32_t& colour) const;
    // The compiled cursor over the graph's records; null when not compiled.
    CVarTableCursor* GetCursor() const { return m_cursor.get(); }

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    std::unique_ptr<CPrecompiledColorExpression> m_compiledConnectionColor;
    std::unique_ptr<CPrecompiledRealExpression> m_compiledConnectionWidth;
    std::unique_ptr<CPrecompiledColorExpression> m_compiledFillColor;
    std::unique_ptr<CVarTableCursor> m_cursor;

public:
    // Text form: "plotgraph".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};

// ---- Input --------------------------------------------------------------------------------------

struct CPlotInputSettings {
    int32_t action = plotInputNew;
    int32_t event = plotEventLeftClick;
    // NEW: the table that receives the new record.
    std::string table = "contracts";
    // NEW and SELECT: the real variables that the input sets.
    std::string xvariable;
    std::string yvariable;
    // Stored and copied unchanged; no meaning of its own.
    int32_t m_reserved = 0;
    // After this input the subject leaves the stage.
    int32_t leavestage = 0;
    // The real variable that receives the time of the event; empty: none.
    std::string eventtime;
    // The key of a KEYPRESSED event and its modifier keys (EKeyModifier bits).
    char key = ' ';
    int32_t keymodifier = 0;
    // DRAG: the start point, the current point and the corrected point of the drag, and the
    // program that computes the corrected point.
    std::string dragsnapx0;
    std::string dragsnapy0;
    std::string dragsnapx;
    std::string dragsnapy;
    std::string dragsnapxcorrected;
    std::string dragsnapycorrected;
    std::string dragsnapprogram;
};

// What a subject's click, key or mouse movement in the box does. Its checkers must hold before
// the input is accepted; its programs run when it is.
class EEXPlotInput : public EEXPlotItem, public CPlotInputSettings {
    VX_DECLARE_CLASS(EEXPlotInput)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // A left click that makes a record of "contracts"; the key is the blank.
    EEXPlotInput() = default;
    EEXPlotInput* Clone() const override { return ClonePlotItem(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // An input always takes input and ends the stage like one button; it makes a record.
    bool HasInput() const override { return true; }
    bool HasEndingButton() const override { return true; }
    int32_t CountEndingButtons() const override { return 1; }
    bool HasNoRecordButton() const override { return false; }

    // Also deletes the checkers and the programs.
    void Clear() override;
    // The item part, the settings and clones of the checkers and programs; nothing when
    // source is this input.
    void CopyFrom(const EEXPlotInput& source);
    // The item part, the settings (fewer in earlier versions; version 32 keeps the corrected
    // point as two texts, made into the drag program), the checkers and the programs.
    void Serialize(CVersionArchive& ar) override;

    // By the action: NEW works on its table at record 0 (the current record for "subjects");
    // SELECT and DRAG work outside an enclosing graph's table.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;

    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;
    // Program members (EEXProgram from the text form, any program kind from the editor).
    EEXStageTreeItemArray m_programs;

    // Text form: "plotinput", with its checkers and programs before its children.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;

protected:
    // Mode 0 only: the checkers and the programs.
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;
};

// ---- Line, pie, point, rectangle, text ----------------------------------------------------------

struct CPlotLineSettings {
    // The two end points in world coordinates (required).
    std::string x1;
    std::string y1;
    std::string x2;
    std::string y2;
    // Arrowheads at either end, in pixels; none unless the width is greater than 0.
    std::string arrowsize1;
    std::string arrowsize2;
    std::string arrowwidth;
    int32_t arrowclosed = 0;
    std::string linecolor;
    std::string linewidth;
};

class EEXPlotLine : public EEXPlotItem, public CPlotLineSettings {
    VX_DECLARE_CLASS(EEXPlotLine)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXPlotLine();
    ~EEXPlotLine() override;
    EEXPlotLine* Clone() const override { return ClonePlotItem(*this); }
    void CopyFrom(const EEXPlotLine& source);
    // The item part, then the settings.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plotline".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void ReleasePrecompiled() override;

    // The end points and arrowheads in pixels (ComputePlotLineShape); false, with line
    // untouched, when an end point has no compiled form.
    bool ComputeScreenGeometry(CMultiVarTable& tables, const PlotMapping& mapping,
                               CPlotLineGeometry& line) const;
    // The line colour, black (0) when there is none; also given in colour.
    int32_t GetLineColor(CMultiVarTable& tables, int32_t& colour) const;
    int32_t GetLineWidth(CMultiVarTable& tables) const;

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    struct CCompiled {
        std::unique_ptr<CPrecompiledRealExpression> x1, y1, x2, y2;
        std::unique_ptr<CPrecompiledRealExpression> arrowsize1, arrowsize2, arrowwidth;
        std::unique_ptr<CPrecompiledColorExpression> linecolor;
        std::unique_ptr<CPrecompiledRealExpression> linewidth;
    };
    CCompiled m_compiled;
};

struct CPlotPieSettings {
    // Centre and radii in world coordinates, start and size of the angle in degrees.
    std::string x;
    std::string y;
    std::string xradius;
    std::string yradius;
    std::string anglestart;
    std::string anglesize;
    std::string linecolor;
    std::string linewidth;
    std::string fillcolor;
    int32_t nocenterlines = 0;
};

class EEXPlotPie : public EEXPlotItem, public CPlotPieSettings {
    VX_DECLARE_CLASS(EEXPlotPie)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXPlotPie();
    ~EEXPlotPie() override;
    EEXPlotPie* Clone() const override { return ClonePlotItem(*this); }
    void CopyFrom(const EEXPlotPie& source);
    // The item part, then the settings (documents before version 34 draw centre lines).
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plotpie".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void ReleasePrecompiled() override;

    // The mapped centre and the radii in pixels (PlotPixelLength, never logarithmic).
    void ComputeScreenGeometry(CMultiVarTable& tables, const PlotMapping& mapping,
                               CPixelPoint& centre, int32_t& xRadius, int32_t& yRadius) const;
    // The start and the size of the angle in degrees.
    void GetAngles(CMultiVarTable& tables, double& start, double& size) const;
    int32_t GetLineColor(CMultiVarTable& tables, int32_t& colour) const;
    int32_t GetLineWidth(CMultiVarTable& tables) const;
    bool GetFillColor(CMultiVarTable& tables, int32_t& colour) const;

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    struct CCompiled {
        std::unique_ptr<CPrecompiledRealExpression> x, y, xradius, yradius;
        std::unique_ptr<CPrecompiledRealExpression> anglestart, anglesize, linewidth;
        std::unique_ptr<CPrecompiledColorExpression> linecolor, fillcolor;
    };
    CCompiled m_compiled;
};

struct CPlotPointSettings {
    // Position in world coordinates; radius of the shape in pixels, its number of corners and
    // the angle of its first corner in degrees.
    std::string x;
    std::string y;
    std::string size = "5";
    std::string numedges = "4";
    std::string startat = "45";
    // A star of rays instead of a closed polygon.
    int32_t isstar = 0;
    std::string linecolor = "rgb(0,0,0)";
    std::string linewidth = "1";
    std::string fillcolor;
};

class EEXPlotPoint : public EEXPlotItem, public CPlotPointSettings {
    VX_DECLARE_CLASS(EEXPlotPoint)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // A black square of radius 5 standing on a corner, line width 1, not filled.
    EEXPlotPoint();
    ~EEXPlotPoint() override;
    EEXPlotPoint* Clone() const override { return ClonePlotItem(*this); }
    void CopyFrom(const EEXPlotPoint& source);
    // The item part, then the settings.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plotpoint".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void ReleasePrecompiled() override;

    // The mapped pixel point of x, y.
    CPixelPoint MapPosition(CMultiVarTable& tables, const PlotMapping& mapping) const;
    // The size; 0 when it has no compiled form.
    double GetSize(CMultiVarTable& tables) const;
    // Puts the corner cursor at the first corner and, when the corner count, start angle or
    // size changed since the last call, computes the corner offsets anew
    // (ComputePlotPointCorners). Without a compiled corner count, start angle or size the
    // shape has no corners.
    void UpdateShape(CMultiVarTable& tables);
    // The next corner in pixels (the centre is mapped at the first corner); false after the
    // last one.
    bool NextVertex(CMultiVarTable& tables, const PlotMapping& mapping, CPixelPoint& point);
    int32_t GetLineColor(CMultiVarTable& tables, int32_t& colour) const;
    int32_t GetLineWidth(CMultiVarTable& tables) const;
    bool GetFillColor(CMultiVarTable& tables, int32_t& colour) const;

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    struct CCompiled {
        std::unique_ptr<CPrecompiledRealExpression> x, y, linewidth;
        std::unique_ptr<CPrecompiledRealExpression> size, numedges, startat;
        std::unique_ptr<CPrecompiledColorExpression> linecolor, fillcolor;
    };
    CCompiled m_compiled;
    // The shape of the last UpdateShape (run time only, never stored or copied, kept when the
    // compiled forms are released): the corner count, start angle and size it was computed
    // for, the corner offsets, the corner cursor and the centre mapped at the first corner.
    double m_shapeEdges = -1.0;
    double m_shapeStart = 0.0;
    double m_shapeSize = 0.0;
    std::vector<int32_t> m_cornerX;
    std::vector<int32_t> m_cornerY;
    size_t m_corner = 0;
    CPixelPoint m_centre;
};

struct CPlotRectSettings {
    // The rectangle is found from whichever of centre, size and edges are given.
    std::string x;
    std::string y;
    std::string width;
    std::string height;
    std::string left;
    std::string right;
    std::string top;
    std::string bottom;
    std::string linecolor;
    std::string linewidth;
    std::string fillcolor;
    // A text with inserts naming the picture shown in the rectangle, and how it is fitted.
    std::string picture;
    int32_t resizetofit = 0;
    int32_t maintainaspectratio = 0;
    int32_t centered = 0;
};

class EEXPlotRect : public EEXPlotItem, public CPlotRectSettings {
    VX_DECLARE_CLASS(EEXPlotRect)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXPlotRect();
    ~EEXPlotRect() override;
    EEXPlotRect* Clone() const override { return ClonePlotItem(*this); }
    void CopyFrom(const EEXPlotRect& source);
    // The item part, then the settings (documents before version 36 show no picture).
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plotrect".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void ReleasePrecompiled() override;

    // The pixel rectangle (mapped left, top, right, bottom) of the world edges found from the
    // settings that have compiled forms (ComputePlotRectSpan on each axis); false, with rect
    // untouched, when an axis lacks what its edges need.
    bool ComputeScreenRect(CMultiVarTable& tables, const PlotMapping& mapping,
                           CPixelRect& rect) const;
    int32_t GetLineColor(CMultiVarTable& tables, int32_t& colour) const;
    int32_t GetLineWidth(CMultiVarTable& tables) const;
    bool GetFillColor(CMultiVarTable& tables, int32_t& colour) const;

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    struct CCompiled {
        std::unique_ptr<CPrecompiledRealExpression> x, y, width, height;
        std::unique_ptr<CPrecompiledRealExpression> left, right, top, bottom, linewidth;
        std::unique_ptr<CPrecompiledColorExpression> linecolor, fillcolor;
    };
    CCompiled m_compiled;
};

struct CPlotTextSettings {
    // Anchor in world coordinates and width in pixels.
    std::string x;
    std::string y;
    std::string width;
    // A text with inserts.
    std::string text;
    int32_t horizontalalignment = alignLeft;
    int32_t verticalalignment = alignFirstLine;
    std::string orientation;
    std::string textcolor = "rgb(0,0,0)";
    // The font's name, passed on unchanged.
    std::string font;
    std::string fontsize;
    // Boolean expressions.
    std::string bold;
    std::string italic;
    std::string underline;
};

class EEXPlotText : public EEXPlotItem, public CPlotTextSettings {
    VX_DECLARE_CLASS(EEXPlotText)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    EEXPlotText();
    ~EEXPlotText() override;
    EEXPlotText* Clone() const override { return ClonePlotItem(*this); }
    void CopyFrom(const EEXPlotText& source);
    // The item part, then the settings.
    void Serialize(CVersionArchive& ar) override;

    // Text form: "plottext".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void ReleasePrecompiled() override;

    CPixelPoint MapPosition(CMultiVarTable& tables, const PlotMapping& mapping) const;
    int32_t GetWidth(CMultiVarTable& tables) const;
    double GetOrientation(CMultiVarTable& tables) const;
    int32_t GetTextColor(CMultiVarTable& tables) const;
    int32_t GetFontSize(CMultiVarTable& tables) const;
    bool IsBold(CMultiVarTable& tables) const;
    bool IsItalic(CMultiVarTable& tables) const;
    bool IsUnderline(CMultiVarTable& tables) const;

protected:
    void PrecompileSettings(CMultiVarTable& tables, int32_t mode) override;

private:
    struct CCompiled {
        std::unique_ptr<CPrecompiledRealExpression> x, y, width, orientation, fontsize;
        std::unique_ptr<CPrecompiledColorExpression> textcolor;
        std::unique_ptr<CPrecompiledBooleanExpression> bold, italic, underline;
    };
    CCompiled m_compiled;
};

// A new default item for the keywords "plotaxis", "plotgraph", "plotinput", "plotline",
// "plotpie", "plotpoint", "plotrect" and "plottext" (exact comparison); null for any other text.
std::unique_ptr<EEXPlotItem> CreatePlotItemByKeyword(const std::string& keyword);
