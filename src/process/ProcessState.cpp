/*
 * Fills the class registry at start-up and puts the process-wide objects back to their starting
 * state. Registration goes through the libraries from the core to the session runtime and ends
 * with the window classes, of which only the names are entered. A reset empties that same
 * registry, so the classes must be registered again before anything looks them up.
 */
#include "process/ProcessState.h"

#include "calc/lang/CalcClasses.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/values/Random.h"
#include "core/objects/CoreClasses.h"
#include "core/services/EEXApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "core/time/TimeHelpers.h"
#include "core/objects/VersionArchive.h"
#include "platform/BreakKey.h"
#include "platform/ClassRegistry.h"
#include "platform/LoopThread.h"
#include "platform/RuntimeClass.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/ProtocolClasses.h"
#include "session/registry/SessionClasses.h"
#include "session/running/RunningSession.h"
#include "treatment/storage/TreatmentClasses.h"
#include "tools/ToolDialogUi.h"

namespace {
// The documents and windows of the editor and the window layers: no persistent objects, so only
// their names are registered, here where every layer below the windows is known.
VX_NAMED_CLASS(kConnectionsDocClass, CConnectionsDoc, &CObject::classCObject)
VX_NAMED_CLASS(kTableDataDocClass, CTableDataDoc, &CObject::classCObject)
VX_NAMED_CLASS(kTableViewClass, CTableView, &CObject::classCObject)
VX_NAMED_CLASS(kConnectionViewClass, CConnectionView, &kTableViewClass)
VX_NAMED_CLASS(kTableDataViewClass, CTableDataView, &kTableViewClass)
VX_NAMED_CLASS(kExpTableViewClass, CExpTableView, &kTableViewClass)
VX_NAMED_CLASS(kPGXTableViewClass, CPGXTableView, &kExpTableViewClass)
VX_NAMED_CLASS(kQuesterTreeViewClass, EEXQuesterTreeView, &CObject::classCObject)
VX_NAMED_CLASS(kMainFrameClass, CMainFrame, &CObject::classCObject)

void RegisterWindowClassNames()
{
    // Within this list a base stands before the classes derived from it, as CExpTableView does
    // before CPGXTableView.
    for (const CRuntimeClass* cls :
         {&kConnectionsDocClass, &kTableDataDocClass, &kTableViewClass, &kConnectionViewClass,
          &kTableDataViewClass, &kExpTableViewClass, &kPGXTableViewClass, &kQuesterTreeViewClass,
          &kMainFrameClass})
        RegisterClass(cls);
}
}  // namespace

void RegisterAllClasses()
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
    RegisterWindowClassNames();
}

void ResetProcessState()
{
    // The loop goes first: the resets below run on this thread whichever loop was installed.
    ResetLoopThread();
    ClassRegistry().Reset();
    ClearBreakKey();
    // The installed application object is taken out first, so that the assignment below reaches
    // the default one. The other way round, the installed object would lose its settings and the
    // default one would keep its old ones.
    SetApp(nullptr);
    GetApp() = EEXApp();
    SetMessageUi(nullptr);
    SetFileDialogUi(nullptr);
    SetToolDialogUi(nullptr);
    SetLanguageHost(nullptr);
    SetRunningSession(nullptr);
    // The next draw seeds the generator from the clock again, so a sequence does not carry on
    // across a reset.
    GetRandomGenerator().Reset();
    SetStartUpFinished(false);
    // A kind of shortage already told is told again when it next occurs.
    ResetConnectionShortages();
    CurrentSourceLine() = 1;
}
