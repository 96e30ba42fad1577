#pragma once
// The edit operations of the elements and of the parameter objects: which form a class opens,
// which parts of the editing context the form is given, and the runner that shows it. The
// treatment tree calls Edit (and EditConnector for connectors and on-off triggers), the
// parameter table EditParam; each returns true exactly when the form closed with OK, and the
// caller then marks the document modified. A class without a form returns false and opens
// nothing.
//
// The forms are found by the element's exact class, so a class derived from one with a form
// does not open its base's form by accident.
//
// As the treatment tree's element edit host (IElementEditHost), it sends connectors and on-off
// triggers to their second edit operation and the Background item to the general parameters.

#include "editor/ElementEditHost.h"
#include "dialogs/FormModel.h"
#include "editor/ElementEditHost.h"

#include <memory>

class CGenParam;
class CMultiVarTable;
class CParam;
class CPeriodParam;
class CRole;
class EEXStageTreeItem;
class EEXStageTreeItemPath;

class CDialogHost : public IElementEditHost {
public:
    explicit CDialogHost(IFormRunner& runner) : m_runner(runner) {}

    // The tree's edit of an element: Edit, or EditConnector for the connector and the on-off
    // trigger.
    bool EditElement(EEXStageTreeItem& element, const CElementEditContext& context) override;
    // The general parameters' form.
    bool EditGeneralParameters(CGenParam& background) override;

    // The element's property form with the parts of the context its class takes; false for
    // Cancel and for a class without a form (the connector and the on-off trigger among them).
    bool Edit(EEXStageTreeItem& element, const CElementEditContext& context);
    // The second edit operation of the connector and the on-off trigger (path and variables).
    bool EditConnector(EEXStageTreeItem& element, EEXStageTreeItemPath* path,
                       CMultiVarTable& tables);
    // The parameter's form: the general parameters alone, a period or a role with the general
    // parameters, a subject cell with the general parameters and the period and role of its row
    // and column (both needed).
    bool EditParam(CParam& param, CGenParam& genParam, CPeriodParam* period, CRole* role);

    // The forms themselves, null for a class without one.
    static std::unique_ptr<CForm> CreateElementForm(EEXStageTreeItem& element,
                                                    const CElementEditContext& context);
    static std::unique_ptr<CForm> CreateConnectorForm(EEXStageTreeItem& element,
                                                      EEXStageTreeItemPath* path,
                                                      CMultiVarTable& tables);
    static std::unique_ptr<CForm> CreateParamForm(CParam& param, CGenParam& genParam,
                                                  CPeriodParam* period, CRole* role);

private:
    bool Run(std::unique_ptr<CForm> form);

    IFormRunner& m_runner;
};

// Whether the numbers of periods may be used: true at once for zero or more practice periods;
// otherwise the question "There is a negative number of practice periods\n\nIs this OK?" with
// "YES" and "NO", true for "YES".
bool ConfirmPeriodNumbers(const CGenParam& genParam);
