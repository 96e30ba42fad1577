#include "process/ProcessState.h"

#include "calc/lang/CalcClasses.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/values/Random.h"
#include "core/CoreClasses.h"
#include "core/EEXApp.h"
#include "core/FileDialog.h"
#include "core/Message.h"
#include "core/TimeHelpers.h"
#include "platform/BreakKey.h"
#include "platform/ClassRegistry.h"
#include "platform/LoopThread.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/ProtocolClasses.h"
#include "session/SessionClasses.h"
#include "session/SessionServices.h"
#include "treatment/TreatmentClasses.h"
#include "tools/ToolDialogUi.h"

void RegisterAllClasses()
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
}

void ResetProcessState()
{
    // The loop goes first: the resets below run on this thread whichever loop was installed.
    ResetLoopThread();
    ClassRegistry().Reset();
    ClearBreakKey();
    SetApp(nullptr);
    GetApp() = EEXApp();
    SetMessageUi(nullptr);
    SetFileDialogUi(nullptr);
    SetToolDialogUi(nullptr);
    SetLanguageHost(nullptr);
    SetSessionServices(nullptr);
    GetRandomGenerator().Reset();
    SetStartUpFinished(false);
    ResetConnectionShortages();
    CurrentSourceLine() = 1;
}
