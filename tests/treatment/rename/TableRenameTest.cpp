// Renaming a table throughout a treatment: every reference to the declaration's spelling is
// renamed, and nothing else changes (the rest of the treatment's text stays byte for byte).

#include "ScopedLanguage.h"
#include "treatment/params/TreatmentTextSupport.h"

#include "core/messages/Languages.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"
#include "treatment/rename/TableRename.h"

#include <gtest/gtest.h>

namespace {

// Renames a table in a sample treatment and compares the whole exported text with the earlier
// export after a list of expected edits, so a missed reference and an unwanted change both show.
// Import builds the treatment, Replaced builds the expectation, and the last test goes through the
// command that asks for the new name. This text is a printf format: its one %s takes further table
// declarations, and a literal percent sign would have to be doubled. It mixes real references to
// market with lookalikes that must stay.
const char* const kTreatment =
    "treatment \"t\"{\n"
    "\tbackground{\n"
    "\t\ttable market{\n\t\t}\n"
    "%s"
    "\t\tnumsubjects = 2;\n"
    "\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n"
    "\t\tnumactualperiods = 1;\n"
    "\t\tprogram{\n"
    "\t\t\ttable = market;\n"
    "\t\t\tdo{\n"
    "\t\t\t\tmarket.do { x = 1; }\n"
    "\t\t\t\ty = market.sum(a) + market.maximum(b);\n"
    "\t\t\t\tz = Market.sum(a);\n"
    "\t\t\t\ts = \"market.sum(a)\";\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\ttabledumper{\n"
    "\t\t\toutputfilename = \"<>dump<market.count()|1>.xls\";\n"
    "\t\t\ttabledescriptions = \"market\";\n"
    "\t\t}\n"
    "\t}\n"
    "\tstage \"S\"{\n"
    "\t\ttimeout = market.maximum(t);\n"
    "\t\tprogram{\n"
    "\t\t\ttable = subjects;\n"
    "\t\t\tdo{\n"
    "\t\t\t\tv = market.find(a == 1, b) + offers.sum(c);\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tscreen action{\n"
    "\t\t\tstandardbox \"B\"{\n"
    "\t\t\t\titem{\n"
    "\t\t\t\t\tlabel = \"<>Your profit is <market.sum(Profit)|1>\";\n"
    "\t\t\t\t}\n"
    "\t\t\t\titem{\n"
    "\t\t\t\t\tlabel = \"Your profit is <market.sum(Profit)|1>\";\n"
    "\t\t\t\t}\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\troles{\n"
    "\t\trole \"R\"{\n"
    "\t\t\tdo{\n"
    "\t\t\t\tw = market.sum(a);\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\trole \"Q\"{\n"
    "\t\t}\n"
    "\t}\n"
    "}\n";

class TableRename : public ::testing::Test {
protected:
    // extraTables is inserted right after the declaration of market and must bring its own tabs
    // and line feeds.
    std::unique_ptr<CGameParam> Import(const std::string& extraTables = {})
    {
        // snprintf cuts off what does not fit, which would lose the closing brackets; the sample
        // and the extra tables together must stay below 4096 characters.
        char text[4096];
        snprintf(text, sizeof text, kTreatment, extraTables.c_str());
        CImportResult result = ImportTreatmentBytes(text);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(result.ok) << (result.messages.empty() ? "" : result.messages[0]);
        // The move is required: a member of a local object is not moved implicitly, and a
        // unique_ptr cannot be copied.
        return std::move(result.treatment);
    }

    // The text with each (old, new) replaced once, in order.
    static std::string Replaced(std::string text,
                                const std::vector<std::pair<std::string, std::string>>& edits)
    {
        // Each search starts behind the previous replacement, so edits must be listed in the order
        // of the text. It also protects new text: after "table market{" has become "table
        // offers{", the next edit for "table offers{" finds the old declaration and not the one
        // just written.
        size_t from = 0;
        for (const auto& [old, with] : edits) {
            const size_t at = text.find(old, from);
            EXPECT_NE(at, std::string::npos) << old;
            // replace at npos would throw, so a missing edit is recorded as a failure and skipped,
            // and the search position stays where it was.
            if (at == std::string::npos)
                continue;
            text.replace(at, old.size(), with);
            from = at + with.size();
        }
        return text;
    }

    // The prompt and messages are compared as English text, so the language is set for the whole
    // life of each test.
    CScopedLanguage m_language{languageEnglish};
};

TEST_F(TableRename, EveryReferenceToTheDeclarationIsRenamedAndNothingElse)
{
    auto treatment = Import();
    // The export is the basis of the comparison, not the sample itself, so differences in layout
    // between the two do not matter.
    const std::string before = ExportTreatmentText(*treatment);
    // The declaration is found whatever its case; the references are those spelled like it.
    EXPECT_TRUE(RenameTable(*treatment, "MARKET", "offers"));
    const std::string expected = Replaced(
        before,
        {
            {"table market{", "table offers{"},
            {"table = market;", "table = offers;"},
            {"market.do { x = 1; }", "offers.do { x = 1; }"},
            {"y = market.sum(a) + market.maximum(b);", "y = offers.sum(a) + offers.maximum(b);"},
            {"<>dump<market.count()|1>.xls", "<>dump<offers.count()|1>.xls"},
            {"v = market.find(a == 1, b)", "v = offers.find(a == 1, b)"},
            {"<>Your profit is <market.sum(Profit)|1>", "<>Your profit is <offers.sum(Profit)|1>"},
            {"w = market.sum(a);", "w = offers.sum(a);"},
        });
    EXPECT_EQ(ExportTreatmentText(*treatment), expected);
    // Kept: "Market", the string literal, the dumper's table list, the label without "<>", the
    // stage's timeout.
    const auto* stage = dynamic_cast<const EEXStage*>(treatment->GetGenParam().m_stages.GetItem(0));
    // GetItem(0) is the sample's only stage; the cast gives null for any other type.
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->GetTimeout(), "market.maximum(t)");
}

TEST_F(TableRename, ADeclarationOfTheNewNameMovesAsideFirst)
{
    // "offers" exists and so does "offers_orig": the existing one becomes offers_orig_orig, with
    // its references.
    auto treatment = Import("\t\ttable offers{\n\t\t}\n\t\ttable offers_orig{\n\t\t}\n");
    const std::string before = ExportTreatmentText(*treatment);
    EXPECT_TRUE(RenameTable(*treatment, "market", "offers"));
    // offers_orig is taken, so the old offers becomes offers_orig_orig and offers_orig needs no
    // edit. One line shows why the old table moves first: market.find becomes offers.find while
    // offers.sum becomes offers_orig_orig.sum. In the opposite order both would be called offers
    // and could not be told apart.
    const std::string expected = Replaced(
        before,
        {
            {"table market{", "table offers{"},
            {"table offers{", "table offers_orig_orig{"},
            {"table = market;", "table = offers;"},
            {"market.do { x = 1; }", "offers.do { x = 1; }"},
            {"y = market.sum(a) + market.maximum(b);", "y = offers.sum(a) + offers.maximum(b);"},
            {"<>dump<market.count()|1>.xls", "<>dump<offers.count()|1>.xls"},
            {"v = market.find(a == 1, b) + offers.sum(c);",
             "v = offers.find(a == 1, b) + offers_orig_orig.sum(c);"},
            {"<>Your profit is <market.sum(Profit)|1>", "<>Your profit is <offers.sum(Profit)|1>"},
            {"w = market.sum(a);", "w = offers.sum(a);"},
        });
    EXPECT_EQ(ExportTreatmentText(*treatment), expected);
    // A table that is not declared renames nothing.
    const std::string after = ExportTreatmentText(*treatment);
    // The return value tells the caller that no declaration was found; the text taken just before
    // must stay the same.
    EXPECT_FALSE(RenameTable(*treatment, "bids", "asks"));
    EXPECT_EQ(ExportTreatmentText(*treatment), after);
}

TEST_F(TableRename, TheCommandAcceptsOnlyAValidNewName)
{
    // "MARKET" differs from the current name only in case and ends without a message. "Offers"
    // meets the declared offers, again regardless of case, and is refused here, although
    // RenameTable itself would move that table aside. "bids_2" shows that digits and underscores
    // are accepted after the first letter.
    struct Case {
        const char* answer;  // null: Cancel
        std::vector<std::string> messages;
        bool renamed;
    } cases[] = {
        {nullptr, {}, false},
        {"MARKET", {}, false},
        {"1st", {StrFormat(kBadTableNameMessage, "1st")}, false},
        {"my table", {StrFormat(kBadTableNameMessage, "my table")}, false},
        {"", {StrFormat(kBadTableNameMessage, "")}, false},
        {"if", {StrFormat(kBadTableNameMessage, "if")}, false},
        {"Subjects", {StrFormat(kBadTableNameMessage, "Subjects")}, false},
        {"session", {StrFormat(kBadTableNameMessage, "session")}, false},
        {"Offers", {StrFormat(kTableExistsMessage, "Offers")}, false},
        {"bids_2", {}, true},
    };
    for (const Case& c : cases) {
        // Imported anew for each row, so a rename in one row cannot affect the next.
        auto treatment = Import("\t\ttable offers{\n\t\t}\n");
        const std::string before = ExportTreatmentText(*treatment);
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        // The answer has to be queued before the command runs, since the command asks during the
        // call.
        if (c.answer)
            ui.QueueString(c.answer);
        else
            ui.QueueCancel();
        EXPECT_EQ(AskAndRenameTable(*treatment, "market"), c.renamed) << c.answer;
        // Exactly one question, also after a refused name: the command reports it and ends without
        // asking again.
        EXPECT_EQ(ui.m_asked, std::vector<std::string>{"Rename table  \"market\" into"});
        EXPECT_EQ(ui.m_shown, c.messages) << (c.answer ? c.answer : "cancel");
        if (!c.renamed)
            EXPECT_EQ(ExportTreatmentText(*treatment), before) << c.answer;
        else
            EXPECT_NE(ExportTreatmentText(*treatment).find("table bids_2{"), std::string::npos);
    }
}

}  // namespace
