/*
 * Checks that one reset call puts the process-wide state back to its start, and that registration
 * fills the class registry again. The first test moves each piece of state away from its start,
 * resets, and looks at each piece in turn. The others reset, register, look names up and load
 * small hand-made records through the registry. The registry is shared by all tests in the
 * process, so these two also reset when they are done.
 */
#include "process/ProcessState.h"

#include "calc/RecordingLanguageHost.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"
#include "core/services/EEXApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "core/time/TimeHelpers.h"
#include "core/objects/VersionArchive.h"
#include "platform/BreakKey.h"
#include "platform/ClassRegistry.h"
#include "platform/EventLoop.h"
#include "platform/Exceptions.h"
#include "platform/LoopThread.h"
#include "platform/RuntimeClass.h"
#include "platform/Stream.h"
#include "protocol/ConnectionShortage.h"
#include "session/runtime/SessionTestSupport.h"
#include "session/running/RunningSession.h"
#include "session/runtime/Session.h"
#include "tools/ToolDialogUi.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {
// Exists to be installed: the test looks at whether the reset drops the pointer to it, and its
// answer plays no part.
class CTestFileDialogUi : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string&, std::vector<std::string>&) override { return true; }
};

class CTestToolDialogUi : public IToolDialogUi {
public:
    bool RunJoinDialog(CToolJoinDialog&) override { return true; }
    bool RunFileListDialog(CFileListDialog&) override { return true; }
};

}  // namespace

TEST(ProcessState, ResetGivesBackTheStateOfANewProcess)
{
    // 2^62 milliseconds is far beyond what a real monotonic clock shows, so a smaller reading
    // after the reset means that the manual loop's clock is no longer in use.
    constexpr int64_t kFarAhead = int64_t(1) << 62;
    // Every object of the list away from its start.
    RegisterAllClasses();
    SetBreakKeyPending();
    // One more than the language of a fresh EEXApp differs from the start value whatever that
    // value is.
    GetApp().SetLanguage(EEXApp().GetLanguage() + 1);
    GetApp().SetDataFolder("/session/data");
    EEXApp app;
    // The language and folder above were set on the application in place until now. The reset
    // therefore has two things to undo: this replacement, and the changed settings of the
    // application that comes back.
    SetApp(&app);
    CRecordingMessageUi messageUi;
    SetMessageUi(&messageUi);
    CTestFileDialogUi fileDialogUi;
    SetFileDialogUi(&fileDialogUi);
    CTestToolDialogUi toolDialogUi;
    SetToolDialogUi(&toolDialogUi);
    CRecordingLanguageHost host;  // installs itself
    CManualEventLoop sessionLoop;
    CTestSessionHost sessionHost;
    CTestLaunchHost launchHost;
    // The loop and the two hosts are declared before the session, so they are destroyed after it
    // and its references stay good to the end.
    CSession session(sessionLoop, sessionHost, launchHost);
    SetRunningSession(&session);
    GetRandomGenerator().Seed(5);
    SetStartUpFinished(true);
    CManualEventLoop loop;
    loop.AdvanceClock(kFarAhead);
    const CLoopThreadScope loopThread(loop);
    // Proves that the manual clock is really in use; without this the comparison after the reset
    // would pass even if the scope had done nothing.
    ASSERT_EQ(GetLoopMilliseconds(), kFarAhead);
    // The call returns a reference, so the line is set through it. Any number but 1, the value
    // expected after the reset, would do.
    CurrentSourceLine() = 42;
    CManualEventLoop shortageLoop;  // where the shortages are told
    ReportConnectionShortage(shortageLoop, EConnectionShortage::memory, ENOMEM);
    // The report is posted to the loop rather than told on the spot, so it can be counted without
    // running the loop.
    ASSERT_EQ(shortageLoop.GetPendingCount(), 1u);

    // Everything installed above is still alive here, including the thread scope. What the checks
    // below find is thus the work of the reset and not of a destructor.
    ResetProcessState();

    EXPECT_EQ(ClassRegistry().Size(), 0u);
    EXPECT_FALSE(IsBreakKeyPending());
    EXPECT_NE(&GetApp(), &app);
    // Compared with a fresh EEXApp rather than a fixed number, so the check holds if the default
    // language changes.
    EXPECT_EQ(GetApp().GetLanguage(), EEXApp().GetLanguage());
    EXPECT_EQ(GetApp().GetDataFolder(), "");
    // The cast of a pointer gives null for any other type, so this tells that the standard error
    // output is back in place of the recording one.
    EXPECT_NE(dynamic_cast<CStdErrMessageUi*>(&GetMessageUi()), nullptr);
    EXPECT_EQ(GetFileDialogUi(), nullptr);
    EXPECT_EQ(GetToolDialogUi(), nullptr);
    EXPECT_NE(&GetLanguageHost(), &host);
    EXPECT_EQ(GetRunningSession(), nullptr);
    EXPECT_FALSE(GetRandomGenerator().IsSeeded());
    EXPECT_FALSE(IsStartUpFinished());
    EXPECT_LT(GetLoopMilliseconds(), kFarAhead);
    EXPECT_EQ(CurrentSourceLine(), 1);
    ReportConnectionShortage(shortageLoop, EConnectionShortage::memory, ENOMEM);
    // The loop has not run, so the first report is still pending and the second brings the count
    // from 1 to 2.
    EXPECT_EQ(shortageLoop.GetPendingCount(), 2u);  // told again
    // The session ends as the application ends it.
    session.EndTurns();
    session.Close();
}

TEST(ProcessState, RegisterAllClassesRegistersTheClassesOfEveryLibrary)
{
    // Starting from an empty registry makes sure that the names found come from the call below and
    // not from an earlier test.
    ResetProcessState();
    RegisterAllClasses();
    for (const char* name :
         {"EEXObArray", "CDouble2DArray", "CValueReal", "CVarTable", "EEXDBModificationArray",
          "CMultiVarTable", "CCalcProgram", "CStatementLATER", "EEXStage", "EEXInfoItem",
          "CGameEvent", "CGEMS_PGX_DBModify", "CGOrQHandler"})
        EXPECT_NE(ClassRegistry().Lookup(name), nullptr) << name;
    ResetProcessState();
}

// Every class the registry lists is registered by the start-up's first step; a record that
// names one that no record can make is refused as such (an archive error), a name that is not
// registered as unknown (invalid argument).
TEST(ProcessState, StartUpRegistersEveryListedClassName)
{
    // The names are written out by hand and not taken from the registry, so a class that drops out
    // of the registration is noticed. The check goes one way: a class that is registered but
    // absent here is not reported, so a new one has to be added by hand.
    const char* const listed[] = {
        // clang-format off
        "CCalcArrayVar", "CCalcBoolFun0", "CCalcBoolFun1", "CCalcBoolFun1R", "CCalcBoolFun2",
        "CCalcColorFunction0", "CCalcColorFunction3", "CCalcExpression", "CCalcFun0", "CCalcFun1",
        "CCalcFun2", "CCalcFun3", "CCalcFunCmp", "CCalcFunOptionSwitch", "CCalcGFun", "CCalcIF",
        "CCalcNumber", "CCalcProgram", "CCalcStatement", "CCalcString", "CCalcValueOfColor",
        "CCalcVar", "CConnectionView", "CConnectionsDoc", "CDouble2DArray", "CExpTableView",
        "CFloat2DArray", "CGEHandler", "CGEMMAutoChangeState", "CGEMMEndReplay",
        "CGEMMNextPeriod", "CGEMMStartGameOrQuester", "CGEMMTreatTimer", "CGEMSDoQuester",
        "CGEMSFirstInfoToClient", "CGEMSIDInfo", "CGEMSParameters", "CGEMSSelectGame",
        "CGEMSTime", "CGEMSUnBancrupt", "CGEMS_PGX_CheckerMessage", "CGEMS_PGX_DBModify",
        "CGEMS_PGX_DBReplace", "CGEMS_PGX_GoStage", "CGEMS_PGX_PeriodParameters",
        "CGEMS_PGX_StartExtProgram", "CGEMS_PGX_Unlock", "CGESMAdressDone", "CGESMAnswerBancrupt",
        "CGESMClientInfo", "CGESMQuesterDone", "CGESMTimeLog", "CGESM_Logging", "CGESM_PGX_Chat",
        "CGESM_PGX_Contract", "CGESM_PGX_PlotInput", "CGESM_PGX_StageDone", "CGEXXChangeState",
        "CGame", "CGameEvent", "CGameParam", "CGenParam", "CListeningSocket", "CLong2DArray",
        "CMainFrame", "CMultiVarTable", "COptionValueList", "CPGXTableView", "CParam",
        "CParamTable", "CPeriodParam", "CPlayer", "CRole", "CServerDoc", "CSrvrGEHandler",
        "CStatementArray", "CStatementAssignment", "CStatementClientDropout", "CStatementDO",
        "CStatementFOR", "CStatementIF", "CStatementLATER", "CStatementNEW", "CStatementREPEAT",
        "CStatementTreatmentLaunch", "CStatementWHILE", "CSubjectInfo", "CSubjectParam",
        "CTableDataDoc", "CTableDataView", "CTableView", "CValue", "CValue2DArray",
        "CValueBoolean", "CValueColor", "CValueInt", "CValueReal", "CValueString",
        "CVarArrayInfo", "CVarTable", "CVarTableDescriptor", "EEXButtonWindow", "EEXChatterbox",
        "EEXChecker", "EEXConnector", "EEXConnectorIn", "EEXConnectorOut", "EEXContainerWindow",
        "EEXContractButton", "EEXContractWorkWindow", "EEXDBModification",
        "EEXDBModificationArray", "EEXDatabaseInfo", "EEXDialogWindow", "EEXExternalProgram",
        "EEXGridWindow", "EEXHeaderWindow", "EEXHelpWindow", "EEXHistoryWindow", "EEXInfoItem",
        "EEXInfoItemGroupWindow", "EEXItemButtonWindow", "EEXMakeContractWindow",
        "EEXMessageWindow", "EEXMultimediaContent", "EEXMultimediaWindow", "EEXObArray",
        "EEXObject", "EEXOnOffTrigger", "EEXPlotAxis", "EEXPlotGraph", "EEXPlotInput",
        "EEXPlotItem", "EEXPlotLine", "EEXPlotObjectInput", "EEXPlotPie", "EEXPlotPoint",
        "EEXPlotRect", "EEXPlotText", "EEXPlotWindow", "EEXProgram", "EEXQuester",
        "EEXQuesterAdress", "EEXQuesterButton", "EEXQuesterDoc", "EEXQuesterItem",
        "EEXQuesterQuestionnaire", "EEXQuesterRuler", "EEXQuesterScreen", "EEXQuesterTreeView",
        "EEXScreen", "EEXShowContractWindow", "EEXSlide", "EEXSlideSequence",
        "EEXSlideShowWindow", "EEXStage", "EEXTableDumper", "EEXTableLoader", "EEXWindow",
    };
    // These are also in the list above: they are registered and can be looked up, but have no
    // function that creates an object. A class that gains or loses its creation function has to be
    // moved in or out of this list.
    const char* const withoutCreation[] = {
        "CListeningSocket", "CMainFrame", "CPlayer", "CSrvrGEHandler", "CGEHandler",
        "CConnectionView", "CConnectionsDoc", "CExpTableView", "CPGXTableView", "CServerDoc",
        "CTableDataDoc", "CTableDataView", "CTableView", "EEXQuesterDoc", "EEXQuesterTreeView"};
    ResetProcessState();
    RegisterAllClasses();
    for (const char* name : listed) {
        const CRuntimeClass* cls = ClassRegistry().Lookup(name);
        // An assertion that ends the test, because the next line reads through the pointer.
        ASSERT_NE(cls, nullptr) << name;
        // The name kept in the class must agree with the one it was found under.
        EXPECT_STREQ(cls->m_lpszClassName, name);
    }
    // A record of the class name followed by what could be its fields.
    auto load = [](const std::string& name) {
        // The length goes into a single byte, so a name may have at most 255 characters. For
        // EEXObject the record is 00 09, the nine letters and four zero bytes, 15 bytes in all.
        std::vector<uint8_t> bytes{0x00, uint8_t(name.size())};
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        CMemoryStream stream(bytes);
        CVersionArchive ar(&stream, CArchive::load, 0);
        return LoadObject(ar);
        // clang-format on
    };
    for (const char* name : withoutCreation) {
        ASSERT_NE(ClassRegistry().Lookup(name), nullptr) << name;
        // The missing creation function is the reason the load below must fail, so it is checked
        // first on its own.
        EXPECT_EQ(ClassRegistry().Lookup(name)->m_pfnCreateObject, nullptr) << name;
        try {
            load(name);
            // This notes the failure without leaving the test, so the remaining names are still
            // tried.
            ADD_FAILURE() << name << " was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badClass) << name;
            // For this error the file name field carries the reason as text.
            EXPECT_EQ(e.m_strFileName, "class cannot be created") << name;
        }
    }
    // This name resembles listed ones but is not registered, so it fails as unknown before the
    // question of creation comes up.
    EXPECT_THROW(load("CSrvrDoc"), CInvalidArgException);
    // CServerDoc is registered, and differs from this only in its capitals: the lookup has to tell
    // them apart. With its proper spelling the load would end in the archive error instead.
    EXPECT_THROW(load("cserverdoc"), CInvalidArgException);
    // The classes that can be made from a record still are.
    EXPECT_NE(load("EEXObject"), nullptr);
    ResetProcessState();
}
