/*
 * Checks how a session's players and their earnings become text files: the address block, the
 * payment list and the combined file. The fixture adds players with addresses to the matcher and
 * puts their money into the session's "clients" table, where a record's number is the player's
 * index. Each file test lets a writer fill a temporary file and compares its whole content, tabs
 * and line ends included. Other tests check the rounding of amounts and the name order on their
 * own.
 */
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/Format.h"
#include "session/clients/PaymentFiles.h"

namespace {

// The four players differ on purpose: a full address, a name with a non-ASCII letter, a name equal
// to the first, and no data at all. The expected texts below depend on their order and on the
// values in the table, so a change here changes several tests.
class PaymentFiles : public RunningSessionTest {
public:
    void SetUp() override
    {
        // The base class goes first, because the lines below already use its matcher and session
        // tables.
        RunningSessionTest::SetUp();
        CPlayerArray& players = Matcher().GetPlayers();
        players.AddPlayer("pc1")->GetSubjectInfo() =
            Address("Anna", "Meier", "Weg 1", "8000", "Bern", "031", "a@m.ch");
        // The last argument, 0, is the answer about further experiments: this player shows as "no"
        // in the files, while players without that argument show as "yes" or "OK".
        players.AddPlayer("pc2")->GetSubjectInfo() =
            Address("J\xfcrg", "Adler", {}, {}, {}, {}, {}, 0);
        players.AddPlayer("pc3")->GetSubjectInfo() = Address("Anna", "Meier");
        players.AddPlayer("pc4");  // no address, and no record in "clients"
        FillClientsTable();
    }

    // The session's "clients" table with the money of the first three clients.
    void FillClientsTable()
    {
        CMultiVarTable& tables = SessionTables();
        tables.AddTable("clients");
        CVarTable& clients = *tables.FindTable("clients");
        clients.AddVariable("MoneyEarned", CValueReal());
        clients.AddVariable("Bonus", CValueReal());
        // Records 0 to 2 belong to pc1 to pc3. The fourth player's index, 3, lies past the end,
        // which gives the case of a player without a record.
        clients.AddRecords(3);
        clients.SetValueByName("MoneyEarned", 0, CValueReal(12.31));
        // In binary this sum lies slightly above 0.3, so plain rounding up to ten cents would pay
        // 0.40 instead of 0.30.
        clients.SetValueByName("MoneyEarned", 1, CValueReal(0.1 + 0.1 + 0.1));
        clients.SetValueByName("MoneyEarned", 2, CValueReal(5));
        clients.SetValueByName("Bonus", 0, CValueReal(1.5));
        clients.SetValueByName("Bonus", 2, CValueReal(0.25));
    }

    // A session without players, with the same "clients" table.
    void ResetMatcher()
    {
        // The money goes by index, not by name: whichever player is added first after this gets
        // 12.31, paid as 12.40.
        ResetSession();
        FillClientsTable();
    }

    // The bytes a writer puts into a new text file.
    std::string Written(const std::function<void(CStdioFile&)>& write)
    {
        const std::string path = m_dir.File("out.txt");
        {
            // The file is closed before it is read back, so that the comparison sees everything
            // written.
            CStdioFile file(path, CStdioFile::modeCreate | CStdioFile::modeWrite);
            write(file);
            file.Close();
        }
        return m_dir.Read("out.txt");
    }

    const std::vector<CPaymentColumn> m_extra{{"Bonus", "Bonus", 0.01}, {"Missing", "Nope", 1}};
};

TEST_F(PaymentFiles, AmountsAreRoundedUpToTenCentsThroughTheNoiseOfBinaryFractions)
{
    // Up means towards positive infinity, so -1.25 becomes -1.20. The tolerance for noise must
    // stay small: 1.005 still rises to 1.10, and one cent above a million still costs a full step.
    const struct {
        double amount;
        const char* paid;
    } cases[] = {{12.31, "12.40"},          {0.1 + 0.1 + 0.1, "0.30"},
                 {12.3, "12.30"},           {12.4, "12.40"},
                 {12.41, "12.50"},          {0.7 + 0.1 + 0.1 + 0.1, "1.00"},
                 {1.005, "1.10"},           {0.0, "0.00"},
                 {-1.25, "-1.20"},          {-0.05, "0.00"},
                 {1e6 + 0.01, "1000000.10"}};
    // Adding 0.0 turns a negative zero into a positive one; otherwise -0.05, rounded up to zero,
    // could print as "-0.00".
    for (const auto& c : cases)
        EXPECT_EQ(StrFormat("%.02f", RoundPaymentUp(c.amount, kPaymentStep) + 0.0), c.paid)
            << c.amount;
    // A step of zero means no rounding: the amount comes back unchanged, with no division by the
    // step.
    EXPECT_EQ(RoundPaymentUp(1.234, 0.0), 1.234);
}

TEST_F(PaymentFiles, AddressBlockHasAHeaderAndOneLinePerPlayer)
{
    const std::string block =
        "\"@@\"\tClient\tfirstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress"
        "\tmoreExperiments\r\n"
        "/adr/s1.adr\t1\tAnna\tMeier\tWeg 1\t8000\tBern\t031\ta@m.ch\tyes\r\n"
        "/adr/s1.adr\t2\tJ\xfcrg\tAdler\t\t\t\t\t\tno\r\n"
        "/adr/s1.adr\t3\tAnna\tMeier\t\t\t\t\t\tyes\r\n"
        "/adr/s1.adr\t4\t\t\t\t\t\t\t\tyes\r\n";
    EXPECT_EQ(
        Written([&](CStdioFile& file) { Matcher().GetPlayers().WriteText(file, "/adr/s1.adr"); }),
        block);
}

TEST_F(PaymentFiles, PaymentFileListsEveryPlayerInClientOrderWithTheSum)
{
    EXPECT_EQ(Written([&](CStdioFile& file) {
                  Matcher().GetPlayers().WritePaymentFile(file, "/pay/s1.pay", m_extra);
              }),
              "Subject\tComputer\tInterested\tName\tProfit\tSignature\tBonus\tMissing\r\n"
              "1\tpc1\tOK\tMeier, Anna\t12.40\t\t1.50\t???\r\n"
              "2\tpc2\tno\tAdler, J\xfcrg\t0.30\t\t0.00\t???\r\n"
              "3\tpc3\tOK\tMeier, Anna\t5.00\t\t0.25\t???\r\n"
              "4\tpc4\tOK\t, \t0.00\t\t???\t???\r\n"
              "Experiment \t\t\t/pay/s1.pay\t17.70\t\t\t\r\n");
    // Without extra columns their headings and cells disappear, and the total line gets shorter
    // too. The last line names the path passed in, not the file being written.
    EXPECT_EQ(Written([&](CStdioFile& file) {
                  Matcher().GetPlayers().WritePaymentFile(file, "p.pay", {});
              }),
              "Subject\tComputer\tInterested\tName\tProfit\tSignature\r\n"
              "1\tpc1\tOK\tMeier, Anna\t12.40\t\r\n"
              "2\tpc2\tno\tAdler, J\xfcrg\t0.30\t\r\n"
              "3\tpc3\tOK\tMeier, Anna\t5.00\t\r\n"
              "4\tpc4\tOK\t, \t0.00\t\r\n"
              "Experiment \t\t\tp.pay\t17.70\t\r\n");
}

TEST_F(PaymentFiles, CombinedFileIsInNameOrderWithBothDecimalForms)
{
    std::vector<int> order;
    Matcher().GetPlayers().SortByName(order);
    // Each entry is a zero-based player index. The empty name comes first, then Adler, then the
    // two Meiers.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
    // Rows follow the name order, yet money and bonus stay with their player: Adler's row shows
    // the 0.30 of record 1. The Name column spells the umlaut as "ue", while firstName keeps the
    // original byte.
    EXPECT_EQ(Written([&](CStdioFile& file) {
                  Matcher().GetPlayers().WriteComboPaymentFile(file, "s1-combo.pay", m_extra);
              }),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress"
              "\tmoreExperiments\tName\tPayment_DE\tPayment\tBonus\tMissing\r\n"
              "\t\t\t\t\t\t\tyes\t \t0,00\t0.00\t???\t???\r\n"
              "J\xfcrg\tAdler\t\t\t\t\t\tno\tJuerg Adler\t0,30\t0.30\t0.00\t???\r\n"
              "Anna\tMeier\tWeg 1\t8000\tBern\t031\ta@m.ch\tyes\tAnna Meier\t12,40\t12.40\t1.50"
              "\t???\r\n"
              "Anna\tMeier\t\t\t\t\t\tyes\tAnna Meier\t5,00\t5.00\t0.25\t???\r\n"
              "\t\t\t\t\t\t\tyes\t\t\t\r\n"
              "\t\t\t\t\t\t\tyes\t\t17,70\t17.70\t\t\r\n");
}

TEST_F(PaymentFiles, ClientTextsNeverBreakALineOrAColumn)
{
    // Texts that reached a player without the cleaning on receipt (a restored clients file):
    // control characters become blanks as they are written.
    ResetMatcher();
    CPlayerArray& players = Matcher().GetPlayers();
    // Tab, line feed, carriage return and 0x7f each turn into one blank. A tab or line end left in
    // place would shift the columns or split the row.
    players.AddPlayer("p\tc\n5")->GetSubjectInfo() =
        Address("E\rva", "L\tang", {}, {}, {}, {}, "x\x7f");
    EXPECT_EQ(Written([&](CStdioFile& file) { players.WriteText(file, "a.adr"); }),
              "\"@@\"\tClient\tfirstName\tlastName\tadress\tzipCode\tlocation\ttelNumber"
              "\temailAddress\tmoreExperiments\r\n"
              "a.adr\t1\tE va\tL ang\t\t\t\t\tx \tyes\r\n");
    EXPECT_EQ(Written([&](CStdioFile& file) { players.WritePaymentFile(file, "p.pay", {}); }),
              "Subject\tComputer\tInterested\tName\tProfit\tSignature\r\n"
              "1\tp c 5\tOK\tL ang, E va\t12.40\t\r\n"
              "Experiment \t\t\tp.pay\t12.40\t\r\n");
    EXPECT_EQ(Written([&](CStdioFile& file) { players.WriteComboPaymentFile(file, "c.pay", {}); }),
              "firstName\tlastName\tadress\tzipCode\tlocation\ttelNumber\temailAddress"
              "\tmoreExperiments\tName\tPayment_DE\tPayment\r\n"
              "E va\tL ang\t\t\t\t\tx \tyes\tE va L ang\t12,40\t12.40\r\n"
              "\t\t\t\t\t\t\tyes\t\r\n"
              "\t\t\t\t\t\t\tyes\t\t12,40\t12.40\r\n");
}

TEST_F(PaymentFiles, EqualNamesKeepClientOrder)
{
    // Meier Anna, Adler Zoe, Meier Anna: Adler, then the two Meiers in client order.
    ResetMatcher();
    CPlayerArray& players = Matcher().GetPlayers();
    players.AddPlayer("pc1")->GetSubjectInfo() = Address("Anna", "Meier");
    players.AddPlayer("pc2")->GetSubjectInfo() = Address("Zoe", "Adler");
    players.AddPlayer("pc3")->GetSubjectInfo() = Address("Anna", "Meier");
    std::vector<int> order;
    players.SortByName(order);
    // Names that compare equal must not change places, so index 0 stays ahead of index 2.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
}

}  // namespace
