/*
 * Enters the runtime classes of the treatment model in the class registry, so that an object can
 * be found by its class name when it is read. The work is one flat list of calls that return
 * nothing and are not checked here. The headers are included because each call needs the full
 * declaration of its class.
 */
#include "treatment/storage/TreatmentClasses.h"

#include "core/objects/VersionArchive.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/Window.h"

// A class that is to be read by name needs its own line here, together with the include of its
// header; declaring the class is not enough for this function to register it.
void RegisterTreatmentClasses()
{
    // The element base, the program base and the child list are not read by name.
    RegisterClass(VX_RUNTIME_CLASS(EEXStage));
    RegisterClass(VX_RUNTIME_CLASS(EEXScreen));
    RegisterClass(VX_RUNTIME_CLASS(EEXProgram));
    RegisterClass(VX_RUNTIME_CLASS(EEXExternalProgram));
    RegisterClass(VX_RUNTIME_CLASS(EEXTableDumper));
    RegisterClass(VX_RUNTIME_CLASS(EEXTableLoader));
    RegisterClass(VX_RUNTIME_CLASS(EEXDatabaseInfo));
    // The window class itself is registered as well as the boxes derived from it. Every class that
    // CreateBoxByKeyword can create has a line in this list, so a new box keyword with a class of
    // its own calls for a line here too if that box is to be read by name.
    RegisterClass(VX_RUNTIME_CLASS(EEXWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXHeaderWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXHelpWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXMessageWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXContainerWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXButtonWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXInfoItemGroupWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXHistoryWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXItemButtonWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXDialogWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXGridWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXContractWorkWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXMakeContractWindow));
    // One line serves both selectcontractbox and editcontractbox, since those keywords create the
    // same class and differ only in the layout handed to the constructor.
    RegisterClass(VX_RUNTIME_CLASS(EEXShowContractWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXChatterbox));
    RegisterClass(VX_RUNTIME_CLASS(EEXMultimediaContent));
    RegisterClass(VX_RUNTIME_CLASS(EEXMultimediaWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXSlideShowWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXSlideSequence));
    RegisterClass(VX_RUNTIME_CLASS(EEXSlide));
    RegisterClass(VX_RUNTIME_CLASS(EEXOnOffTrigger));
    RegisterClass(VX_RUNTIME_CLASS(EEXConnector));
    RegisterClass(VX_RUNTIME_CLASS(EEXConnectorIn));
    RegisterClass(VX_RUNTIME_CLASS(EEXConnectorOut));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotWindow));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotItem));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotAxis));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotGraph));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotInput));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotLine));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotPie));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotPoint));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotRect));
    RegisterClass(VX_RUNTIME_CLASS(EEXPlotText));
    RegisterClass(VX_RUNTIME_CLASS(EEXInfoItem));
    RegisterClass(VX_RUNTIME_CLASS(EEXContractButton));
    RegisterClass(VX_RUNTIME_CLASS(EEXChecker));
    // The questionnaire's screens and their children.
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterScreen));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterQuestionnaire));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterAdress));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterItem));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterRuler));
    RegisterClass(VX_RUNTIME_CLASS(EEXQuesterButton));
    // The treatment and its parameters; the bankruptcy rules and the parameter lists are stored
    // in place.
    RegisterClass(VX_RUNTIME_CLASS(CGameParam));
    // EEXBancruptRules and CRoleArray have no line of their own, as they are members read as part
    // of their owner and not looked up by name.
    RegisterClass(VX_RUNTIME_CLASS(CGenParam));
    RegisterClass(VX_RUNTIME_CLASS(CParam));
    RegisterClass(VX_RUNTIME_CLASS(CParamTable));
    RegisterClass(VX_RUNTIME_CLASS(CPeriodParam));
    RegisterClass(VX_RUNTIME_CLASS(CRole));
    RegisterClass(VX_RUNTIME_CLASS(CSubjectParam));
}
