#pragma once
// The plot box: a box of a screen that shows a two-dimensional coordinate system filled with its
// plot items (PlotItems.h), after its own on/off triggers. The box's settings are expression
// texts, kept as written.

#include "treatment/elements/Window.h"

#include <string>

// The scale of a plot box's axis; the words are those of the text form.
enum EPlotScale : int32_t {
    plotScaleCategorical = 0,  // "CATEGORICAL"
    plotScaleLinear = 1,       // "LINEAR"
    plotScaleLogarithmic = 2,  // "LOGARITHMIC"
};

struct CPlotWindowSettings {
    // Expressions: the background colour and the margins between the border and the
    // coordinate area.
    std::string bgcolor;
    std::string xborderdist;
    std::string yborderdist;
    // x and y use the same scale.
    int32_t maintainaspectratio = 0;
    int32_t xaxistype = plotScaleLinear;
    int32_t yaxistype = plotScaleLinear;
    // The world coordinates at the edges of the coordinate area.
    std::string xleft = "-100";
    std::string xright = "100";
    std::string ybottom = "-100";
    std::string ytop = "100";
    // Where the mouse pointer is moved to.
    std::string movepointertox;
    std::string movepointertoy;
};

class EEXPlotWindow : public EEXWindow, public CPlotWindowSettings {
    VX_DECLARE_CLASS(EEXPlotWindow)
public:
    // The consistency check (PlotChecks.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (PlotLabels.cpp).
    std::string GetDescription() const override;

    // The box defaults; the world from -100 to 100 on both linear axes, no plot items.
    EEXPlotWindow() = default;
    ~EEXPlotWindow() override;

    EEXPlotWindow* Clone() const override { return CloneWithCopyBody(*this, false); }
    // The box part and the settings; no triggers, no plot items.
    EEXPlotWindow* CloneWithoutChildren() const override { return CloneWithCopyBody(*this, true); }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    void ReleasePrecompiled() override;
    // The box part, then the box's settings (collecting) and the plot items with the box on
    // the path; the input pass asks the plot items only (PlotBinding.cpp).
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    void CollectInputVariables(CMultiVarTable& target, CMultiVarTable& source,
                               EEXStageTreeItemPath* path) override;
    // The box part, then the plot items in the context of the last records of "globals" and
    // "subjects"; the context stack is as before afterwards. The box's own settings are not
    // compiled.
    void Precompile(CMultiVarTable& tables, int32_t mode) override;
    // Asked of the plot items (not of the box's triggers).
    bool HasInput() const override { return m_plotItems.HasInput(); }
    bool HasEndingButton() const override { return m_plotItems.HasEndingButton(); }
    int32_t CountEndingButtons() const override { return m_plotItems.CountEndingButtons(); }
    bool HasNoRecordButton() const override { return m_plotItems.HasNoRecordButton(); }

    // The box part and the settings; the plot items are cloned, or deleted when
    // withoutChildren is set. Nothing when source is this box.
    void CopyFrom(const EEXPlotWindow& source, bool withoutChildren);
    // The box part, the plot items, then the settings (documents before version 26 have no
    // pointer position).
    void Serialize(CVersionArchive& ar) override;

    // EEXPlotItem members, in order.
    EEXStageTreeItemArray m_plotItems;

    // Text form: "plotbox", with its plot items after the triggers.
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    void ExportChildren(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
