/*
 * Turns an element or parameter of the treatment into its property form and runs that form
 * modally. Elements are looked up by exact runtime class in a table of factories, connectors and
 * on-off triggers by direct class comparison, and parameters by a chain of dynamic casts. Each
 * route ends in Run, which takes ownership of the form, hands it the shared runner and returns the
 * modal result. A null form is the common sign for "nothing to edit" and becomes false in Run, so
 * the creating functions show no message of their own.
 */
#include "dialogs/DialogHost.h"

#include "core/messages/Message.h"
#include "dialogs/BoxForms.h"
#include "dialogs/ElementForms.h"
#include "dialogs/ItemForms.h"
#include "dialogs/ParamForms.h"
#include "dialogs/PlotForms.h"
#include "dialogs/ProgramForm.h"
#include "dialogs/QuesterForms.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Programs.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <functional>
#include <typeindex>
#include <unordered_map>

namespace {
using CFormFactory =
    std::function<std::unique_ptr<CForm>(EEXStageTreeItem&, const CElementEditContext&)>;

// The parts of the context a class's form takes (the variables always).
enum EContextParts { partsVariables, partsAll, partsDeclarations, partsPath };

// Builds one table row. The key and the cast inside the factory both come from TElement, so they
// cannot drift apart; the factory keeps only the chosen parts and receives element and context at
// each call.
template <class TElement, class TForm>
std::pair<const std::type_index, CFormFactory> Entry(EContextParts parts)
{
    return {
        std::type_index(typeid(TElement)),
        [parts](EEXStageTreeItem& element, const CElementEditContext& context) {
            // The parts are blanked in a local copy, so the caller's context keeps its path and
            // declarations.
            CElementEditContext given = context;
            // The two tests together give four cases: partsVariables drops path and declarations,
            // partsDeclarations drops only the path, partsPath drops only the declarations, and
            // partsAll matches neither test and keeps both.
            if (parts == partsVariables || parts == partsDeclarations)
                given.path = nullptr;
            if (parts == partsVariables || parts == partsPath)
                given.tableDeclarations = nullptr;
            // An unchecked downcast, valid because the factory is reached through the key
            // typeid(TElement), which equals the element's runtime class. Calling a factory for
            // another class would break this.
            auto& edited = static_cast<TElement&>(element);
            // The constructor is picked at compile time, the full context first, then the
            // variables alone, then the element alone. CConnectorInForm takes the context,
            // CStageForm the CMultiVarTable, and CScreenForm just its screen. The middle case
            // dereferences the variables, which CreateElementForm has already found to be
            // non-null.
            if constexpr (std::is_constructible_v<TForm, TElement&, const CElementEditContext&>)
                return std::unique_ptr<CForm>(std::make_unique<TForm>(edited, given));
            else if constexpr (std::is_constructible_v<TForm, TElement&, CMultiVarTable&>)
                return std::unique_ptr<CForm>(std::make_unique<TForm>(edited, *given.variables));
            else
                return std::unique_ptr<CForm>(std::make_unique<TForm>(edited));
        }};
}

// The table is a function-local static: built on the first call, then shared unchanged by later
// calls.
const std::unordered_map<std::type_index, CFormFactory>& ElementForms()
{
    // Keys are element classes and must be unique, while a form may serve several of them, as
    // CAnyBoxForm does for container and button windows. A new element class needs its own row
    // even if its base class has one.
    static const std::unordered_map<std::type_index, CFormFactory> forms = {
        Entry<EEXStage, CStageForm>(partsVariables),
        Entry<EEXScreen, CScreenForm>(partsVariables),
        Entry<EEXDatabaseInfo, CTableForm>(partsVariables),
        Entry<EEXChecker, CCheckerForm>(partsVariables),
        Entry<EEXConnectorIn, CConnectorInForm>(partsAll),
        Entry<EEXConnectorOut, CConnectorOutForm>(partsAll),
        Entry<EEXExternalProgram, CExternalProgramForm>(partsAll),
        Entry<EEXTableLoader, CTableLoaderForm>(partsAll),
        Entry<EEXTableDumper, CTableDumperForm>(partsAll),
        Entry<EEXPlotWindow, CPlotBoxForm>(partsAll),
        Entry<EEXPlotAxis, CPlotAxisForm>(partsAll),
        Entry<EEXPlotGraph, CPlotGraphForm>(partsAll),
        Entry<EEXPlotInput, CPlotInputForm>(partsAll),
        Entry<EEXPlotLine, CPlotLineForm>(partsAll),
        Entry<EEXPlotPie, CPlotPieForm>(partsAll),
        Entry<EEXPlotPoint, CPlotPointForm>(partsAll),
        Entry<EEXPlotRect, CPlotRectForm>(partsAll),
        Entry<EEXPlotText, CPlotTextForm>(partsAll),
        Entry<EEXContainerWindow, CAnyBoxForm>(partsVariables),
        Entry<EEXButtonWindow, CAnyBoxForm>(partsVariables),
        Entry<EEXDialogWindow, CStandardBoxForm>(partsVariables),
        Entry<EEXGridWindow, CGridBoxForm>(partsVariables),
        Entry<EEXHeaderWindow, CHeaderBoxForm>(partsVariables),
        Entry<EEXHelpWindow, CHelpBoxForm>(partsVariables),
        Entry<EEXHistoryWindow, CHistoryBoxForm>(partsVariables),
        Entry<EEXMessageWindow, CMessageBoxForm>(partsVariables),
        Entry<EEXChatterbox, CChatBoxForm>(partsDeclarations),
        Entry<EEXMakeContractWindow, CMakeContractBoxForm>(partsDeclarations),
        Entry<EEXShowContractWindow, CShowContractBoxForm>(partsDeclarations),
        Entry<EEXSlideShowWindow, CSlideShowForm>(partsVariables),
        Entry<EEXMultimediaWindow, CMultimediaBoxForm>(partsAll),
        Entry<EEXInfoItem, CItemForm>(partsAll),
        Entry<EEXContractButton, CButtonForm>(partsPath),
        Entry<EEXSlide, CSlideForm>(partsPath),
        Entry<EEXSlideSequence, CSlideSequenceForm>(partsAll),
        Entry<EEXProgram, CProgramForm>(partsAll),
        // The questionnaire's elements: checked without an element path.
        Entry<EEXQuesterRuler, CQuesterRulerForm>(partsVariables),
        Entry<EEXQuesterButton, CQuesterButtonForm>(partsVariables),
        Entry<EEXQuesterAdress, CQuesterAdressForm>(partsVariables),
        Entry<EEXQuesterQuestionnaire, CQuesterQuestionnaireForm>(partsVariables),
        Entry<EEXQuesterItem, CQuesterItemForm>(partsVariables),
    };
    return forms;
}
}  // namespace

std::unique_ptr<CForm> CDialogHost::CreateElementForm(EEXStageTreeItem& element,
                                                      const CElementEditContext& context)
{
    // typeid on the reference yields the runtime class, so a stage passed as EEXStageTreeItem
    // still finds the EEXStage row.
    const auto& forms = ElementForms();
    const auto found = forms.find(std::type_index(typeid(element)));
    // Missing variables give the same null as an unknown class, and the test must come before the
    // factory runs, since a factory may dereference them.
    if (found == forms.end() || !context.variables)
        return nullptr;
    return found->second(element, context);
}

std::unique_ptr<CForm> CDialogHost::CreateConnectorForm(EEXStageTreeItem& element,
                                                        EEXStageTreeItemPath* path,
                                                        CMultiVarTable& tables)
{
    // The declarations stay null: neither of the two forms below offers a table list.
    const CElementEditContext context{path, nullptr, &tables};
    if (typeid(element) == typeid(EEXConnector))
        return std::make_unique<CConnectorForm>(static_cast<EEXConnector&>(element), context);
    if (typeid(element) == typeid(EEXOnOffTrigger))
        return std::make_unique<CTriggerForm>(static_cast<EEXOnOffTrigger&>(element), context);
    return nullptr;
}

std::unique_ptr<CForm> CDialogHost::CreateParamForm(CParam& param, CGenParam& genParam,
                                                    CPeriodParam* period, CRole* role)
{
    // These casts also accept derived classes, unlike the exact match for elements, so the order
    // of the tests decides which form wins. General parameters need no second object, hence
    // genParam is unused here.
    if (auto* general = dynamic_cast<CGenParam*>(&param))
        return std::make_unique<CGenParamForm>(*general);
    if (auto* periodParam = dynamic_cast<CPeriodParam*>(&param))
        return std::make_unique<CPeriodParamForm>(*periodParam, genParam);
    if (auto* roleParam = dynamic_cast<CRole*>(&param))
        return std::make_unique<CRoleForm>(*roleParam, genParam);
    // A subject cell with a null period or role falls through to the null result, because the form
    // takes both by reference.
    if (auto* cell = dynamic_cast<CSubjectParam*>(&param); cell && period && role)
        return std::make_unique<CSubjectParamForm>(*cell, genParam, *period, *role);
    return nullptr;
}

bool CDialogHost::Run(std::unique_ptr<CForm> form)
{
    if (!form)
        return false;
    // The runner is set before the modal run starts. The form is owned by this function and is
    // destroyed on return, so edits must have reached the element or parameter by the time
    // RunModal ends.
    form->SetRunner(&m_runner);
    return m_runner.RunModal(*form);
}

bool CDialogHost::Edit(EEXStageTreeItem& element, const CElementEditContext& context)
{
    return Run(CreateElementForm(element, context));
}

bool CDialogHost::EditConnector(EEXStageTreeItem& element, EEXStageTreeItemPath* path,
                                CMultiVarTable& tables)
{
    return Run(CreateConnectorForm(element, path, tables));
}

bool CDialogHost::EditParam(CParam& param, CGenParam& genParam, CPeriodParam* period, CRole* role)
{
    return Run(CreateParamForm(param, genParam, period, role));
}

bool CDialogHost::EditElement(EEXStageTreeItem& element, const CElementEditContext& context)
{
    // The variables are tested first because EditConnector takes them by reference; with null
    // variables the && stops and the result is false without a form. The context's declarations
    // are not passed on.
    if (typeid(element) == typeid(EEXConnector) || typeid(element) == typeid(EEXOnOffTrigger))
        return context.variables && EditConnector(element, context.path, *context.variables);
    return Edit(element, context);
}

bool CDialogHost::EditGeneralParameters(CGenParam& background)
{
    // The same object serves as the edited parameter and as the general parameters.
    // CreateParamForm matches it in its first cast, so the null period and role are never looked
    // at.
    return EditParam(background, background, nullptr, nullptr);
}

bool ConfirmPeriodNumbers(const CGenParam& genParam)
{
    // Zero passes silently and -1 is the first value that raises the question. The number itself
    // is not changed, so after "YES" it is still negative.
    if (genParam.numpracticeperiods >= 0)
        return true;
    return AskQuestion("There is a negative number of practice periods\n\nIs this OK?", "YES",
                       "NO");
}
