#pragma once
// The tree of a treatment document, without any window. While it is open it is the master copy
// of the treatment's element tree: each node owns a childless copy of its element, edits change
// only those copies and the tree's shape, and UpdateModel rebuilds the document's element tree
// from the nodes (only when the document is marked modified, and never while its game runs).
//
// Shape (both directions of the conversion rely on it):
//   root level         the Background (a childless copy of the general parameters), then the
//                      stages in stage order
//   Background         table declarations, background programs, connectors, active screen,
//                      waiting screen
//   stage              programs, connectors, active screen, waiting screen
//   other elements     their child lists in the order of the tree rules (TreeRules.cpp)
//   program            one element-less text line per line of its program text
//
// Invariants:
// - The first root node always carries the Background; every other root node a stage.
// - Every change of the tree marks the document modified, so UpdateModel sees it.
// - The copies CheckItemsBefore puts on the element path are owned by the walk and freed on
//   every way out; the variables table's contexts are restored even when a check throws.

#include "editor/StageTree.h"
#include "session/documents/ServerDoc.h"

#include <functional>
#include <memory>
#include <string>

class CFindInfo;
class CGenParam;
class CMultiVarTable;
class EEXStageTreeItem;
class EEXStageTreeItemArray;
class EEXStageTreeItemPath;

// The commands that create an element (menu 129, Treatment).
enum ETreeCommand : int {
    cmdNewStage = 32815,
    cmdNewTable = 32873,
    cmdNewTableLoader = 32959,
    cmdNewTableDumper = 32960,
    cmdNewProgram = 32825,
    cmdNewExternalProgram = 32957,
    cmdNewHeaderBox = 32817,
    cmdNewStandardBox = 32818,
    cmdNewButtonBox = 32819,
    cmdNewHistoryBox = 32820,
    cmdNewHelpBox = 32821,
    cmdNewContainerBox = 32823,
    cmdNewGridBox = 32829,
    cmdNewMakeContractBox = 32841,
    cmdNewContractListBox = 32844,
    cmdNewContractGridBox = 32842,
    cmdNewMessageBox = 32843,
    cmdNewMultimediaBox = 32938,
    cmdNewPlotBox = 32921,
    cmdNewChatBox = 32940,
    cmdNewSlideShow = 32953,
    cmdNewTrigger = 32974,
    cmdNewButton = 32845,
    cmdNewChecker = 32824,
    cmdNewItem = 32822,
    cmdNewConnector = 32977,
    cmdNewInlet = 32979,
    cmdNewOutlet = 32980,
    cmdNewPlotPoint = 32922,
    cmdNewPlotInput = 32923,
    cmdNewPlotGraph = 32924,
    cmdNewPlotText = 32925,
    cmdNewPlotLine = 32928,
    cmdNewPlotRect = 32929,
    cmdNewPlotPie = 32930,
    cmdNewPlotAxis = 32931,
    cmdNewSlideSequence = 32954,
    cmdNewSlide = 32955,
    cmdFindNext = 32895,
};

// One New command: the element it makes and which place it prefers (behind the selection, or
// inside it as its first child).
struct CNewElementCommand {
    int id;
    std::unique_ptr<EEXStageTreeItem> (*create)();
    bool prefersBehind;
};
// Every New command, in the order of the menu.
const std::vector<CNewElementCommand>& GetNewElementCommands();
// The New command of id, or null.
const CNewElementCommand* FindNewElementCommand(int id);

// The find dialog as the tree asks for it: edits the settings, true on OK.
using FindDialogFunction = std::function<bool(CFindInfo&)>;

class CTreatmentTree : public CStageTree, public IServerDocView {
public:
    static constexpr int kMaxStages = 257;
    static constexpr const char* kStageLimitMessage = "A treatment can contain at most %d stages.";
    static constexpr const char* kFixErrorsFirstMessage =
        "Please first fix the errors in the items above. Use Check treatment for this.";

    // Builds the tree from the document and attaches it as the document's view; the expanded
    // states come from the document (nodes beyond them expanded).
    explicit CTreatmentTree(CServerDoc& document);
    ~CTreatmentTree() override;

    CServerDoc& GetDocument() const { return m_document; }

    // ---- The editing protocol ----
    bool IsEditable() const override;
    bool CanRemoveItem(const CTreeNode* node) const override;
    bool CanInsertAt(const CTreePlace& place, const EEXObject& element) const override;
    bool CheckInsertLimit(const CTreeNode* node) const override;
    bool FindReplacePlace(const CTreeNode* selected, const EEXObject& element,
                          CTreePlace& place) const override;
    std::unique_ptr<EEXObject> CloneItemElement(const CTreeNode* node) const override;
    // False (after the message and a beep) when the tree holds kMaxStages stages or more.
    bool CheckStageLimit() const;

    // ---- Commands ----
    // Runs a New command: the element goes to its place next to the selection, its dialog
    // opens, and a Cancel removes it again. Beeps when it finds no place or the stage limit
    // is reached.
    void OnNewElement(int command);
    // Enabled when the tree is editable and a place is found next to the selection.
    bool IsNewElementEnabled(int command) const;
    void OnEditPaste() override;
    // Find...: the dialog edits the application's find settings; on OK the search runs.
    void OnEditFind(const FindDialogFunction& dialog);
    // Find Next: the next match of the stored settings from the selection; a beep when there
    // is none (or no text to find).
    void OnEditFindNext();

    // ---- Editing one element ----
    bool EditItem() override;
    bool BuildVariableContext(CTreeNode* target, const EEXStageTreeItemArray& tableDeclarations,
                              CMultiVarTable& tables);
    bool CheckItemsBefore(CTreeNode* node, CMultiVarTable& tables, CTreeNode* target,
                          EEXStageTreeItemPath& path, bool& found);
    std::unique_ptr<EEXStageTreeItemArray> GetTableDeclarations() const;

    // ---- Model ----
    // The text lines of a program under node (CR LF and LF line ends).
    void ShowTextLines(const std::string& text, CTreeNode* node);
    // Rebuilds the document's element tree from the nodes.
    void StoreParam(CGenParam& target) const;
    // IServerDocView.
    bool IsStageTree() const override { return true; }
    void UpdateModel() override;
    void HandBackState(CServerDoc& document) override;
    void SelectItemAtPath(const CTreePosition& position) override;
    void RebuildTree() override;
    // Builds the tree again from the document without its expansion states: every item
    // expanded except the programs.
    void BuildTreeAfresh();
    void UpdateStageNames() override;
    void OnUpdate(IServerDocView* sender) override;

    // Inserts element (a complete tree) with its children at place.
    CTreeNode* InsertElementTree(const EEXObject& element, const CTreePlace& place) override;

protected:
    void MarkModified() override;
    void OnItemExpanded(CTreeNode* node) override;

private:
    CTreeNode* InsertBackground(const CGenParam& background);
    CTreeNode* InsertScreen(const EEXObject& screen, const CTreePlace& place, bool active);
    // Inserts the children of source (a complete element) at the end of node, in tree order.
    void InsertChildren(EEXObject& source, CTreeNode* node);
    // Fills the copy's child lists from node's children (the Store operations).
    void StoreChildren(EEXObject& copy, const CTreeNode& node) const;
    bool FindFrom(bool restartAtEnds);

    CServerDoc& m_document;
};
