#include "process/ProcessState.h"

#include "calc/RecordingLanguageHost.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"
#include "core/EEXApp.h"
#include "core/FileDialog.h"
#include "core/Message.h"
#include "core/TimeHelpers.h"
#include "platform/BreakKey.h"
#include "platform/ClassRegistry.h"
#include "platform/EventLoop.h"
#include "platform/LoopThread.h"
#include "protocol/ConnectionShortage.h"
#include "session/SessionServices.h"
#include "tools/ToolDialogUi.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {
class CTestFileDialogUi : public IFileDialogUi {
public:
    bool ChooseFilesToOpen(const std::string&, std::vector<std::string>&) override { return true; }
};

class CTestToolDialogUi : public IToolDialogUi {
public:
    bool RunJoinDialog(CToolJoinDialog&) override { return true; }
    bool RunFileListDialog(CFileListDialog&) override { return true; }
};

} // namespace

TEST(ProcessState, ResetGivesBackTheStateOfANewProcess)
{
    constexpr int64_t kFarAhead = int64_t(1) << 62;
    // Every object of the list away from its start.
    RegisterAllClasses();
    SetBreakKeyPending();
    GetApp().SetLanguage(EEXApp().GetLanguage() + 1);
    GetApp().SetDataFolder("/session/data");
    EEXApp app;
    SetApp(&app);
    CRecordingMessageUi messageUi;
    SetMessageUi(&messageUi);
    CTestFileDialogUi fileDialogUi;
    SetFileDialogUi(&fileDialogUi);
    CTestToolDialogUi toolDialogUi;
    SetToolDialogUi(&toolDialogUi);
    CRecordingLanguageHost host;  // installs itself
    CNullSessionServices services;
    SetSessionServices(&services);
    GetRandomGenerator().Seed(5);
    SetStartUpFinished(true);
    CManualEventLoop loop;
    loop.AdvanceClock(kFarAhead);
    const CLoopThreadScope loopThread(loop);
    ASSERT_EQ(GetLoopMilliseconds(), kFarAhead);
    CurrentSourceLine() = 42;
    CManualEventLoop shortageLoop;  // where the shortages are told
    ReportConnectionShortage(shortageLoop, EConnectionShortage::memory, ENOMEM);
    ASSERT_EQ(shortageLoop.GetPendingCount(), 1u);

    ResetProcessState();

    EXPECT_EQ(ClassRegistry().Size(), 0u);
    EXPECT_FALSE(IsBreakKeyPending());
    EXPECT_NE(&GetApp(), &app);
    EXPECT_EQ(GetApp().GetLanguage(), EEXApp().GetLanguage());
    EXPECT_EQ(GetApp().GetDataFolder(), "");
    EXPECT_NE(dynamic_cast<CStdErrMessageUi*>(&GetMessageUi()), nullptr);
    EXPECT_EQ(GetFileDialogUi(), nullptr);
    EXPECT_EQ(GetToolDialogUi(), nullptr);
    EXPECT_NE(&GetLanguageHost(), &host);
    EXPECT_NE(&GetSessionServices(), &services);
    EXPECT_FALSE(GetRandomGenerator().IsSeeded());
    EXPECT_FALSE(IsStartUpFinished());
    EXPECT_LT(GetLoopMilliseconds(), kFarAhead);
    EXPECT_EQ(CurrentSourceLine(), 1);
    ReportConnectionShortage(shortageLoop, EConnectionShortage::memory, ENOMEM);
    EXPECT_EQ(shortageLoop.GetPendingCount(), 2u);  // told again
}

TEST(ProcessState, RegisterAllClassesRegistersTheClassesOfEveryLibrary)
{
    ResetProcessState();
    RegisterAllClasses();
    for (const char* name : {"EEXObArray", "CDouble2DArray", "CValueReal", "CVarTable",
                             "EEXDBModificationArray", "CMultiVarTable", "CCalcProgram",
                             "CStatementLATER", "EEXStage", "EEXInfoItem", "CGameEvent",
                             "CGEMS_PGX_DBModify", "CGOrQHandler"})
        EXPECT_NE(ClassRegistry().Lookup(name), nullptr) << name;
    ResetProcessState();
}
