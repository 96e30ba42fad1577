#pragma once
// The seam between the treatment tree and the elements' property dialogs. The tree builds the
// editing context of one element (the elements above it, the declared tables, the variables that
// the elements before it create) and asks the installed host to run the element's dialog on the
// tree's own childless copy of the element. The dialogs live in a higher layer; the window layer
// installs its host, tests install a scripted one. Without a host nothing is edited: every edit
// answers false, as a Cancel does.
//
// Invariants:
// - The context is valid only during the call: the path refers to the tree's copies without
//   owning them, the table declarations are copies owned by the caller, and the variables table
//   is in check mode for the whole call.
// - The host changes only the element it is given, and only when it answers true (OK).

#include <memory>

class CGenParam;
class CMultiVarTable;
class EEXStageTreeItem;
class EEXStageTreeItemArray;
class EEXStageTreeItemPath;

// What the dialog of one element sees besides the element itself.
struct CElementEditContext {
    // The elements of the items above the edited one, outermost first (the background's
    // general parameters are not part of it). Never null during an edit.
    EEXStageTreeItemPath* path = nullptr;
    // Copies of the leading table declarations under the background, in tree order. Null for
    // the connector and on-off trigger dialogs, which take none.
    const EEXStageTreeItemArray* tableDeclarations = nullptr;
    // The variables of the elements before the edited one, in check mode, for one subject,
    // its contexts those of the edited element's enclosing boxes, inlets and so on.
    CMultiVarTable* variables = nullptr;
    // True when the element was just inserted by a New command (a Cancel removes it again).
    bool isNew = false;
};

class IElementEditHost {
public:
    virtual ~IElementEditHost() = default;
    // Runs the dialog of element by its class (stage, program, screen, box, item, button,
    // checker, table declaration, plot element, slide, inlet, outlet, connector, on-off
    // trigger, ...). The element is the tree's childless copy and is changed in place on OK.
    // True when the dialog was closed with OK; false for Cancel and for a class without a
    // dialog.
    virtual bool EditElement(EEXStageTreeItem& element, const CElementEditContext& context) = 0;
    // Runs the dialog of the treatment's general parameters (the Background item) on the tree's
    // copy. True on OK.
    virtual bool EditGeneralParameters(CGenParam& background) = 0;
};

// The installed host, or null.
IElementEditHost* GetElementEditHost();
// Installs host (null: none); the caller keeps it alive while it is installed.
void SetElementEditHost(IElementEditHost* host);

// Installs a host for the lifetime of the scope and puts the previous one back at its end.
class CElementEditHostScope {
public:
    explicit CElementEditHostScope(IElementEditHost* host) : m_previous(GetElementEditHost())
    {
        SetElementEditHost(host);
    }
    ~CElementEditHostScope() { SetElementEditHost(m_previous); }
    CElementEditHostScope(const CElementEditHostScope&) = delete;
    CElementEditHostScope& operator=(const CElementEditHostScope&) = delete;

private:
    IElementEditHost* m_previous;
};
