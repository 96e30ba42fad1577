#include "AppTestSupport.h"
#include "FileChangeLog.h"
#include "FileHookEnvironment.h"

#include "app/SessionFiles.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kAddressHeader[] =
    "\"@@\"\tClient\tfirstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress"
    "\tmoreExperiments\r\n";

// A session with its address and payment files in "adr" and "pay", two clients with their
// addresses and rows in "clients" (a column "Bonus" beside the standard ones).
class AddressAndPaymentFilesTest : public CAppTest {
protected:
    void SetUp() override
    {
        MakeDir("adr");
        MakeDir("pay");
        m_app = MakeApp();
        Prepare(*m_app);
    }
    // Starts the application with two clients and their rows.
    void Prepare(CSrvrApp& app, const std::string& session = kSession)
    {
        ASSERT_EQ(app.InitInstance({"/ADRDIR", "adr", "/PAYDIR", "pay"}, session, kDate),
                  startUpRunning);
        CPlayerArray& players = app.GetSession().GetClientMatcher().GetPlayers();
        CSubjectInfo& anna = players.AddPlayer("pc1")->GetSubjectInfo();
        anna.firstName = "Anna";
        anna.lastName = "Meier";
        anna.adress = "Weg 1";
        anna.zipCode = "8000";
        anna.location = "Bern";
        anna.telNumber = "031";
        anna.emailAddress = "a@m.ch";
        CSubjectInfo& zoe = players.AddPlayer("pc2")->GetSubjectInfo();
        zoe.firstName = "Zoe";
        zoe.lastName = "Adler";
        zoe.moreExperiments = 0;
        CVarTable& clients = *app.GetSession().GetSessionTables().FindTable("clients");
        clients.AddVariable("Bonus", CValueReal());
        clients.AddRecords(2);
        clients.SetValueByName("MoneyEarned", 0, CValueReal(1.0));
        clients.SetValueByName("MoneyEarned", 1, CValueReal(2.0));
        clients.SetValueByName("Bonus", 0, CValueReal(1.5));
        clients.SetValueByName("Bonus", 1, CValueReal(0.25));
    }

    void SetEarned(double first, double second) { SetEarnedOf(*m_app, first, second); }
    static void SetEarnedOf(CSrvrApp& app, double first, double second)
    {
        CVarTable& clients = *app.GetSession().GetSessionTables().FindTable("clients");
        clients.SetValueByName("MoneyEarned", 0, CValueReal(first));
        clients.SetValueByName("MoneyEarned", 1, CValueReal(second));
    }

    void Write() { m_app->GetFiles().WriteAddressAndPaymentFiles(m_columns); }
    // In place of the fixture's application, one of session 240307_1306 on the loop (which
    // drives its turns and its writes), its clients having earned 12.31 and 5.0.
    std::unique_ptr<CSrvrApp> AppOnLoop(CEventLoop& loop)
    {
        m_app.reset();
        auto app = std::make_unique<CSrvrApp>(m_dir.Path(), &loop);
        app->ListenOnAnyLoopbackPort();
        Prepare(*app, "240307_1306");
        SetEarnedOf(*app, 12.31, 5.0);
        return app;
    }

    std::string AddressBlock(const std::string& addressFile) const
    {
        return kAddressHeader + addressFile +
               "\t1\tAnna\tMeier\tWeg 1\t8000\tBern\t031\ta@m.ch\tyes\r\n" + addressFile +
               "\t2\tZoe\tAdler\t\t\t\t\t\tno\r\n";
    }
    static std::string PaymentFile(const std::string& paymentFile)
    {
        return "Subject\tComputer\tInterested\tName\tProfit\tSignature\tBonus\tUnknown\r\n"
               "1\tpc1\tOK\tMeier, Anna\t12.40\t\t1.50\t???\r\n"
               "2\tpc2\tno\tAdler, Zoe\t5.00\t\t0.25\t???\r\n"
               "Experiment \t\t\t" +
               paymentFile + "\t17.40\t\t\t\r\n";
    }

    const std::string m_adr = Wd("adr/240307_1305.adr");
    const std::string m_pay = Wd("pay/240307_1305.pay");
    const std::string m_combo = Wd("pay/240307_1305-combo.pay");
    // A column of a "clients" variable with two decimals, and one of a variable that is not
    // there.
    const std::vector<CPaymentColumn> m_columns{{"Bonus", "Bonus", 0.01}, {"Unknown", "Nope", 1}};
    std::unique_ptr<CSrvrApp> m_app;
};

}  // namespace

TEST_F(AddressAndPaymentFilesTest, TwoCallsAppendTwoAddressBlocksAndRewriteThePaymentFiles)
{
    EXPECT_FALSE(m_app->GetSession().IsPaymentWritten());
    Write();
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());
    // The second call's amounts: 12.31 is paid as 12.40.
    SetEarned(12.31, 5.0);
    Write();
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());

    EXPECT_EQ(CTempDir::ReadBytes(m_adr), AddressBlock(m_adr) + AddressBlock(m_adr));
    EXPECT_EQ(CTempDir::ReadBytes(m_pay), PaymentFile(m_pay));
    // In name order, with the amount in both decimal forms; an empty cell for each extra
    // column in the closing lines.
    EXPECT_EQ(CTempDir::ReadBytes(m_combo),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress"
              "\tmoreExperiments\tName\tPayment_DE\tPayment\tBonus\tUnknown\r\n"
              "Zoe\tAdler\t\t\t\t\t\tno\tZoe Adler\t5,00\t5.00\t0.25\t???\r\n"
              "Anna\tMeier\tWeg 1\t8000\tBern\t031\ta@m.ch\tyes\tAnna Meier\t12,40\t12.40\t1.50"
              "\t???\r\n"
              "\t\t\t\t\t\t\tyes\t\t\t\r\n"
              "\t\t\t\t\t\t\tyes\t\t17,40\t17.40\t\t\r\n");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(AddressAndPaymentFilesTest, WithoutADialogAFileThatCannotBeWrittenIsShownAndTriedAgain)
{
    // The payment folder is gone: the address file is still written, both payment files are
    // shown once as missing, and the payment does not count as written.
    std::filesystem::remove_all(Wd("pay"));
    Write();
    EXPECT_FALSE(m_app->GetSession().IsPaymentWritten());
    EXPECT_EQ(CTempDir::ReadBytes(m_adr), AddressBlock(m_adr));
    ASSERT_EQ(m_ui.m_shown.size(), 2u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("The file " + m_pay + " can not be created (", 0), 0u)
        << m_ui.m_shown[0];
    EXPECT_EQ(m_ui.m_shown[1].rfind("The file " + m_combo + " can not be created (", 0), 0u)
        << m_ui.m_shown[1];
    Write();
    EXPECT_EQ(m_ui.m_shown.size(), 2u);  // shown once

    // The next call after the folder is back writes them.
    MakeDir("pay");
    SetEarned(12.31, 5.0);
    Write();
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());
    EXPECT_EQ(CTempDir::ReadBytes(m_pay), PaymentFile(m_pay));
    EXPECT_EQ(m_ui.m_shown.size(), 2u);

    // Failing again after a success is shown again, and the payment no longer counts.
    std::filesystem::remove_all(Wd("pay"));
    Write();
    EXPECT_FALSE(m_app->GetSession().IsPaymentWritten());
    EXPECT_EQ(m_ui.m_shown.size(), 4u);

    // A write that fails after the file opened (a device without space) is shown too.
    MakeDir("pay");
    std::filesystem::remove(m_adr);
    ASSERT_EQ(::symlink("/dev/full", m_adr.c_str()), 0);
    Write();
    EXPECT_FALSE(m_app->GetSession().IsPaymentWritten());
    ASSERT_EQ(m_ui.m_shown.size(), 5u);
    EXPECT_EQ(m_ui.m_shown[4].rfind("The file " + m_adr + " could not be written (", 0), 0u)
        << m_ui.m_shown[4];
    EXPECT_EQ(CTempDir::ReadBytes(m_pay), PaymentFile(m_pay));
}

TEST_F(AddressAndPaymentFilesTest, TheDialogAsksUntilAFileOpensAndTheChosenNamesStay)
{
    std::filesystem::remove_all(Wd("adr"));
    std::filesystem::remove_all(Wd("pay"));
    CScriptedSaveDialog dialog;
    // Cancel asks again for the same name: there is no way on without the file.
    dialog.m_answers = {Wd("chosen.adr"), "", Wd("chosen.pay"), Wd("chosen-combo.pay")};
    CScopedFileDialogUi scoped(dialog);
    SetEarned(12.31, 5.0);
    Write();
    EXPECT_EQ(dialog.m_asked, (std::vector<std::string>{".adr " + m_adr, ".pay " + m_pay,
                                                        ".pay " + m_pay, ".pay " + m_combo}));
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());
    EXPECT_EQ(m_app->GetSettings().adressFileName, Wd("chosen.adr"));
    EXPECT_EQ(m_app->GetSettings().paymentFileName, Wd("chosen.pay"));
    // The files name themselves by the chosen names.
    EXPECT_EQ(m_dir.Read("chosen.adr"), AddressBlock(Wd("chosen.adr")));
    EXPECT_EQ(m_dir.Read("chosen.pay"), PaymentFile(Wd("chosen.pay")));
    EXPECT_NE(m_dir.Read("chosen-combo.pay").find("\t17,40\t17.40\t\t\r\n"), std::string::npos);

    // The chosen names stay in force: the next call asks nothing (the dialog has no answer
    // left).
    Write();
    EXPECT_EQ(m_dir.Read("chosen.adr"),
              AddressBlock(Wd("chosen.adr")) + AddressBlock(Wd("chosen.adr")));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(AddressAndPaymentFilesTest, OnlyAWrittenPaymentLetsTheExitRemoveTheMarkerFiles)
{
    for (int i = 0; i < 2; ++i)
        m_app->GetSession().GetClientMatcher().GetPlayers().GetAt(i)->SetState(1);  // Ready
    // The saved client order in the address directory ("adr", apart from the temporary
    // directory), the notes of other programs in the temporary and the clients' directory.
    const std::vector<std::string> markers = {"adr/@lastclt.txt", "@tprofit.txt", "@profit.txt",
                                              "@arakiri.txt"};
    for (const std::string& marker : markers)
        m_dir.Write(marker, "");
    // A payment file that could not be written keeps them.
    std::filesystem::remove_all(Wd("pay"));
    Write();
    m_app->ExitInstance();
    for (const std::string& marker : markers)
        EXPECT_TRUE(PathExists(Wd(marker))) << marker;

    MakeDir("pay");
    Write();
    m_app->ExitInstance();
    for (const std::string& marker : markers)
        EXPECT_FALSE(PathExists(Wd(marker))) << marker;
}

// Every subject that reaches the address form has the files written; a burst of them (the
// subjects of a session finishing together) costs one write, once the jobs queued before it
// have run, and it is done before the session ends.
TEST_F(AddressAndPaymentFilesTest, ABurstOfAddressesWritesTheFilesOnce)
{
    CManualEventLoop loop;
    auto app = AppOnLoop(loop);
    const std::string adr = Wd("adr/240307_1306.adr");
    const std::string pay = Wd("pay/240307_1306.pay");
    for (int i = 0; i < 3; ++i)
        app->GetFiles().MarkPaymentFilesChanged(m_columns);
    EXPECT_FALSE(PathExists(adr));
    EXPECT_FALSE(app->GetSession().IsPaymentWritten());
    loop.RunPending();
    EXPECT_TRUE(app->GetSession().IsPaymentWritten());
    EXPECT_EQ(CTempDir::ReadBytes(adr), AddressBlock(adr));
    EXPECT_EQ(CTempDir::ReadBytes(pay), PaymentFile(pay));

    // A write still waiting when the session ends is done.
    app->GetFiles().MarkPaymentFilesChanged(m_columns);
    app->ExitInstance();
    EXPECT_EQ(CTempDir::ReadBytes(adr), AddressBlock(adr) + AddressBlock(adr));
    app.reset();
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// The experimenter pays from these files: each is on the disk when the write returns. The
// address file grows by a synced block (its folder synced once, when the file was new); the
// payment files are written whole: a temporary file, synced, renamed over the old one, the
// folder synced.
TEST_F(AddressAndPaymentFilesTest, EachFileIsOnTheDiskWhenTheWriteReturns)
{
    const std::string adr = "adr/240307_1305.adr";
    const std::string pay = "pay/240307_1305.pay";
    const std::string combo = "pay/240307_1305-combo.pay";
    const auto whole = [](const std::string& name) {
        return std::vector<std::string>{"create\t" + name + ".saving", "write\t" + name + ".saving",
                                        "sync\t" + name + ".saving", "rename\t" + name,
                                        "sync\tpay/."};
    };
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const std::vector<std::string> changes = RecordFileChanges(m_dir.Path(), [&] { Write(); });
        std::vector<std::string> expected = {"create\t" + adr, "write\t" + adr, "sync\t" + adr};
        if (call == 0)
            expected.push_back("sync\tadr/.");
        for (const std::string& name : {pay, combo})
            for (const std::string& change : whole(name))
                expected.push_back(change);
        EXPECT_EQ(ChangesOf(changes, {adr, "adr/.", pay + ".saving", pay, combo + ".saving", combo,
                                      "pay/."}),
                  expected);
    }
    EXPECT_EQ(CTempDir::ReadBytes(m_adr), AddressBlock(m_adr) + AddressBlock(m_adr));
    EXPECT_TRUE(m_app->GetSession().IsPaymentWritten());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A block of the address file that cannot be written leaves nothing of itself: not the part the
// stream handed over before the failure (a block larger than it gathers at once), and not the
// block whose cut the system refused (a failed sync, the disk gone): the next write cuts that
// away first. The file holds whole blocks only, each once.
TEST_F(AddressAndPaymentFilesTest, AnAddressBlockThatFailsLeavesNothingOfItself)
{
    struct CCase {
        const char* point;  // the change of the first write that fails (EIO)
        const char* mode;   // of the hook: "once", or "broken" (every later change fails too)
    };
    const CCase cases[] = {
        {"write:.adr:2", "once"},
        {"write:.adr:1", "broken"},
        {"sync:.adr:1", "broken"},
    };
    // Many clients: the block is larger than what a stream gathers before it writes.
    CPlayerArray& players = m_app->GetSession().GetClientMatcher().GetPlayers();
    for (int i = 3; i <= 1000; ++i) {
        CSubjectInfo& info = players.AddPlayer("pc" + std::to_string(i))->GetSubjectInfo();
        info.firstName = "First" + std::to_string(i);
        info.lastName = "Last" + std::to_string(i);
        info.adress = std::string(100, 'x');
    }
    Write();
    const std::string block = CTempDir::ReadBytes(m_adr);
    ASSERT_GT(block.size(), size_t(128) << 10);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.point);
        std::filesystem::remove(m_adr);
        const size_t shown = m_ui.m_shown.size();
        {
            const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                             {"VX_FAIL_AT", c.point},
                                             {"VX_FAIL_MODE", c.mode}});
            Write();
        }
        bool failed = false;
        for (size_t k = shown; k < m_ui.m_shown.size(); ++k)
            failed = failed || m_ui.m_shown[k].rfind("The file " + m_adr + " could not be", 0) == 0;
        // A failed block may still be there when the system refused its cut, but whole.
        const std::string first = CTempDir::ReadBytes(m_adr);
        EXPECT_TRUE(first == block || (failed && first.empty())) << first.size();
        Write();
        const std::string second = CTempDir::ReadBytes(m_adr);
        EXPECT_TRUE(second == (failed ? block : block + block)) << second.size();
    }
}

// The addresses that a turn took are in the files, on the disk, when the turn ends and its
// messages go out (the screen after the address form): the turn's commit writes them, once for
// the turn, before it lets the messages go. Whatever the turn defers after that runs after the
// messages went out, and finds the files written.
TEST_F(AddressAndPaymentFilesTest, TheAddressesOfATurnAreOnTheDiskBeforeItsMessagesGoOut)
{
    CPlainEventLoop loop;
    auto app = AppOnLoop(loop);
    const std::string adr = Wd("adr/240307_1306.adr");
    const std::string pay = Wd("pay/240307_1306.pay");
    std::string addressesAtTheEnd;
    std::string paymentAtTheEnd;
    loop.Post([&] {
        for (int i = 0; i < 2; ++i)
            app->GetFiles().MarkPaymentFilesChanged(m_columns);
        ASSERT_TRUE(loop.DeferToTurnEnd([&] {
            addressesAtTheEnd = CTempDir::ReadBytes(adr);
            paymentAtTheEnd = CTempDir::ReadBytes(pay);
            loop.Quit();
        }));
    });
    loop.Run();
    EXPECT_EQ(addressesAtTheEnd, AddressBlock(adr));
    EXPECT_EQ(paymentAtTheEnd, PaymentFile(pay));
    EXPECT_TRUE(app->GetSession().IsPaymentWritten());
    app.reset();
    // Written once for the turn.
    EXPECT_EQ(CTempDir::ReadBytes(adr), AddressBlock(adr));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// The payment files are what the experimenter pays from: a turn whose payment file cannot be
// written holds the session like any file of its commit. Nothing is shown while the turn ends,
// then one message names the file; each attempt goes on from the file that failed (the address
// file gets its block once), and once the folder is back the files are written and the session
// goes on.
TEST_F(AddressAndPaymentFilesTest, APaymentFileTheCommitCannotWriteHoldsTheSession)
{
    CManualEventLoop loop;
    auto app = AppOnLoop(loop);
    CTurnCommit& commit = *app->GetSession().GetTurnCommit();
    commit.SetRetryInterval(0);
    std::filesystem::remove_all(Wd("pay"));
    size_t shownAtTheEnd = 99;
    loop.Post([&] {
        app->GetFiles().MarkPaymentFilesChanged(m_columns);
        ASSERT_TRUE(loop.DeferToTurnEnd([&] { shownAtTheEnd = m_ui.m_shown.size(); }));
    });
    loop.RunPending();
    EXPECT_EQ(shownAtTheEnd, 0u);
    // The hold's message (its job tried once more).
    EXPECT_TRUE(commit.IsHolding());
    EXPECT_FALSE(app->GetSession().IsPaymentWritten());
    const std::string pay = Wd("pay/240307_1306.pay");
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("The session's files could not be written: " + pay + " (", 0),
              0u)
        << m_ui.m_shown[0];
    const std::string adr = Wd("adr/240307_1306.adr");
    EXPECT_EQ(CTempDir::ReadBytes(adr), AddressBlock(adr));

    MakeDir("pay");
    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    EXPECT_TRUE(app->GetSession().IsPaymentWritten());
    EXPECT_EQ(CTempDir::ReadBytes(adr), AddressBlock(adr));
    EXPECT_EQ(CTempDir::ReadBytes(pay), PaymentFile(pay));
    loop.RunPending();
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
    app.reset();
}
