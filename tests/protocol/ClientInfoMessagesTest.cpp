/*
 * Builds client info, time log, logging and game selection messages and checks them against bytes,
 * fields or text lines written out by hand. Storing and loading are tested apart: one test
 * compares the record an event writes with expected bytes, another reads hand-made records back
 * into fields. Clones and dumps have tests of their own, where the client text of a time log must
 * not appear.
 */
#include "MessageTestSupport.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameSelectionMessages.h"

#include <functional>

namespace {
using ClientInfoMessages = MessageTest;

}  // namespace

TEST_F(ClientInfoMessages, StoredForms)
{
    struct Case {
        const char* name;
        // A function rather than an event, so that every case builds its own when the loop reaches
        // it; the loop takes ownership of the raw pointer.
        std::function<CGameEvent*()> make;
        Bytes ownFields;
    };
    const Case cases[] = {
        // Three empty texts are three zero bytes.
        {"CGESMClientInfo", [] { return WithBase(new CGESMClientInfo, 1000, -1, 2); }, {0, 0, 0}},
        {"CGESMClientInfo",
         [] {
             auto* e = WithBase(new CGESMClientInfo, 1000, -1, 2);
             e->m_name = "pc1";
             e->m_IPAddress = "10.0.0.5";
             e->m_version = "1.2.3.4";
             return e;
         },
         Concat({Str("pc1"), Str("10.0.0.5"), Str("1.2.3.4")})},
        // The client text is not stored.
        {"CGESMTimeLog",
         [] {
             auto* e = WithBase(new CGESMTimeLog, 1000, -1, 2);
             e->m_clientText = "1\tpc1";
             e->m_descriptionStr = "3\tstart";
             return e;
         },
         Str("3\tstart")},
        {"CGESM_Logging",
         [] {
             auto* e = WithBase(new CGESM_Logging, 1000, -1, 2);
             e->m_period = 4;
             e->m_errorCode = 17;
             return e;
         },
         Concat({I32(4), I32(17), I32(0)})},
        {"CGESM_Logging",
         [] {
             auto* e = WithBase(new CGESM_Logging, 1000, -1, 2);
             e->m_period = -1;
             e->m_errorCode = 2;
             // The parameters go out as a count and then the numbers. Here the error code 2 is
             // followed by the count 2, then 5 and 7; the case above has none and stores just the
             // count 0.
             e->m_errorParams = Numbers({5, 7});
             return e;
         },
         Concat({I32(-1), I32(2), I32(2), I32(5), I32(7)})},
        {"CGEMSSelectGame",
         [] { return WithBase(new CGEMSSelectGame("Auction", 3, 1, 2), 1000, -1, 2); },
         Concat({Str("Auction"), I32(3), I32(1)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected record is the class name, the base fields and the case's own bytes. The
        // last argument of CGEMSSelectGame is missing from those, because it lands in the base's
        // treatment number.
        ExpectStoredForm(std::unique_ptr<CGameEvent>(c.make()),
                         Record(c.name, Concat({BaseFields(1000, -1, 2, -2), c.ownFields})));
    }
}

TEST_F(ClientInfoMessages, ReadFieldsAndConstruction)
{
    auto info = LoadRecord<CGESMClientInfo>(Record(
        "CGESMClientInfo", Concat({BaseFields(0, -1, -1, -2), Str("a"), Str("b"), Str("c")})));
    EXPECT_EQ(info->m_name, "a");
    EXPECT_EQ(info->m_IPAddress, "b");
    EXPECT_EQ(info->m_version, "c");

    auto logging = LoadRecord<CGESM_Logging>(
        Record("CGESM_Logging",
               Concat({BaseFields(0, -1, -1, -2), I32(1), I32(9), I32(2), I32(5), I32(7)})));
    EXPECT_EQ(logging->m_period, 1);
    EXPECT_EQ(logging->m_errorCode, 9);
    // Stops the test on a wrong size, as the next line reads element 1.
    ASSERT_EQ(logging->m_errorParams.GetSize(), 2);
    EXPECT_EQ(logging->m_errorParams[1], 7);

    CGEMSSelectGame select("Market", 2, 0, 6);
    EXPECT_EQ(select.treatmentNumber, 6);
    EXPECT_EQ(select.m_gameName, "Market");
    EXPECT_EQ(select.m_roleID, 2);
    EXPECT_TRUE(CGEMSSelectGame().m_gameName.empty());
}

TEST_F(ClientInfoMessages, TimeLogCloneLeavesTheClientTextBehind)
{
    CGESMTimeLog log;
    log.m_clientText = "?\tpc9";
    log.m_descriptionStr = "d";
    log.owner = 4;
    std::unique_ptr<CGESMTimeLog> clone(log.Clone());
    EXPECT_EQ(clone->m_descriptionStr, "d");
    EXPECT_EQ(clone->m_clientText, "");
    EXPECT_EQ(clone->owner, 4);

    CGESM_Logging logging;
    logging.m_errorParams = Numbers({1});
    std::unique_ptr<CGESM_Logging> loggingClone(logging.Clone());
    // Added after cloning: a clone that shared the array would now have two numbers.
    logging.m_errorParams.Add(2);
    EXPECT_EQ(loggingClone->m_errorParams.GetSize(), 1);
}

TEST_F(ClientInfoMessages, DumpLines)
{
    CGESMClientInfo info;
    info.m_name = "pc1";
    info.m_IPAddress = "10.0.0.5";
    info.m_version = "1.0";
    EXPECT_EQ(OwnDumpLines(info),
              (std::vector<std::string>{"7\tCGESMClientInfo\tm_name\tpc1",
                                        "7\tCGESMClientInfo\tm_IPAddress\t10.0.0.5",
                                        "7\tCGESMClientInfo\tm_version\t1.0"}));

    CGESMTimeLog log;
    log.m_clientText = "1\tsecret";
    log.m_descriptionStr = "x";
    EXPECT_EQ(OwnDumpLines(log),
              (std::vector<std::string>{"7\tCGESMTimeLog\tm_descriptionStr\tx"}));

    CGESM_Logging logging;
    logging.m_period = 3;
    logging.m_errorCode = -4;
    // An empty array still gets its line, ending at the name without a tab; each number then adds
    // a tab and itself, as in the check further down.
    EXPECT_EQ(OwnDumpLines(logging), (std::vector<std::string>{"7\tCGESM_Logging\tm_period\t3",
                                                               "7\tCGESM_Logging\tm_errorCode\t-4",
                                                               "7\tCGESM_Logging\tm_errorParams"}));
    logging.m_errorParams = Numbers({5, 7});
    EXPECT_EQ(OwnDumpLines(logging).back(), "7\tCGESM_Logging\tm_errorParams\t5\t7");

    // The treatment number twice: in the base lines and as the last line.
    CGEMSSelectGame select("Auction", 3, 1, 6);
    // All lines this time: four from the base, with the treatment number at index 2, then the
    // message's own from index 4.
    const auto lines = DumpLines(select);
    EXPECT_EQ(lines[2], "7\tCGEMSSelectGame\ttreatmentNumber\t6");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"7\tCGEMSSelectGame\tm_gameName\tAuction",
                                        "7\tCGEMSSelectGame\tm_roleID\t3",
                                        "7\tCGEMSSelectGame\tm_clearHistory\tyes",
                                        "7\tCGEMSSelectGame\tm_treatmentNumber\t6"}));
    // The flag is a number; the dump shows 0 as no and the 1 above as yes.
    select.m_clearHistory = 0;
    EXPECT_EQ(OwnDumpLines(select)[2], "7\tCGEMSSelectGame\tm_clearHistory\tno");
}
