/*
 * Pins the stored bytes, copying and dump text of the questionnaire messages against forms written
 * out by hand. CTestQuesterScreen gives the messages a small element to carry, and the fixture
 * registers its class so that a nested record can be turned back into an object by name. The
 * stored-form cases share kBase and kAddress, so each event has to receive the matching base
 * values through WithBase before its bytes can agree. A changed field order or width therefore
 * fails here directly.
 */
#include "MessageTestSupport.h"
#include "protocol/QuestionnaireMessages.h"
#include "treatment/elements/StageTreeItem.h"

#include <functional>

namespace {
// A questionnaire screen as far as the messages see it: an element that stores its name.
class CTestQuesterScreen : public EEXStageTreeItem {
    VX_DECLARE_CLASS(CTestQuesterScreen)
public:
    CTestQuesterScreen() = default;
    explicit CTestQuesterScreen(std::string name) : m_name(std::move(name)) {}
    // Reading mirrors writing, and the name is the whole content, so a screen's own fields are
    // just one string such as Str("Q1").
    void Serialize(CVersionArchive& ar) override
    {
        if (ar.IsStoring())
            ar.WriteString(m_name);
        else
            m_name = ar.ReadString();
    }
    // The caller owns the result. It must be of this same class: the copy test casts the held
    // element back to CTestQuesterScreen to read m_name.
    EEXObject* Clone() const override { return new CTestQuesterScreen(m_name); }
    std::string m_name;
};

class QuestionnaireMessages : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        // A stored screen names its class as text, so the class has to be known before a record
        // holding one is read.
        CreateOrRegisterClass({}, VX_RUNTIME_CLASS(CTestQuesterScreen));
    }
};

// The cases pass 1000, -1 and 7 to WithBase in this order; the closing -2 is not passed and comes
// from the message itself.
const Bytes kBase = BaseFields(1000, -1, 7, -2);

// ExampleAddress in its stored form.
const Bytes kAddress = Concat({Str("Ann"), Str("Lee"), Str("Main St 1"), Str("8000"), Str("Town"),
                               Str("123"), Str("a@b.c"), I32(0)});
}  // namespace

VX_IMPLEMENT_CLASS(CTestQuesterScreen, EEXStageTreeItem)

TEST_F(QuestionnaireMessages, StoredForms)
{
    struct Case {
        const char* name;
        std::function<CGameEvent*()> make;
        Bytes ownFields;
    };
    // A missing screen is a single byte 1 after the index, so index 0 without a screen gives the
    // five bytes {0, 0, 0, 0, 1}.
    const Case cases[] = {
        // The screen as a whole nested record.
        {"CGEMSDoQuester",
         [] {
             // This screen is gone once the lambda returns, so the message can be stored later
             // only if it took a copy.
             CTestQuesterScreen screen("Q1");
             return WithBase(new CGEMSDoQuester(2, &screen), 1000, -1, 7);
         },
         Concat({I32(2), Record("CTestQuesterScreen", Str("Q1"))})},
        {"CGEMSDoQuester",
         [] { return WithBase(new CGEMSDoQuester(0, nullptr), 1000, -1, 7); },
         {0, 0, 0, 0, 1}},
        {"CGESMQuesterDone",
         [] {
             // Each list is stored as a 16-bit count, low byte first, and then its strings. The
             // answers repeat the count instead of relying on that of the questions.
             auto* e = WithBase(new CGESMQuesterDone, 1000, -1, 7);
             e->m_index = 1;
             e->m_questerName = "Q1";
             e->m_questions = {"age", "sex"};
             e->m_answers = {"33", "f"};
             return e;
         },
         Concat({I32(1), Str("Q1"), {2, 0}, Str("age"), Str("sex"), {2, 0}, Str("33"), Str("f")})},
        // The address record in place, without a record header.
        {"CGESMAdressDone",
         [] {
             auto* e = WithBase(new CGESMAdressDone, 1000, -1, 7);
             e->m_index = 3;
             e->m_subjectInfo = ExampleAddress();
             return e;
         },
         Concat({I32(3), kAddress})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGameEvent> event(c.make());
        // These reads come first because the event is moved away at the end of the loop body.
        EXPECT_EQ(event->GetPriority(), 0);
        EXPECT_EQ(event->m_transient, 0);
        ExpectStoredForm(std::move(event), Record(c.name, Concat({kBase, c.ownFields})));
    }
}

TEST_F(QuestionnaireMessages, DoQuesterCarriesACopyOfTheScreen)
{
    CTestQuesterScreen screen("Q1");
    CGEMSDoQuester message(4, &screen);
    // Changing the original after construction tells a copy from a kept pointer: the held name
    // must still be Q1.
    screen.m_name = "changed";
    auto* held = dynamic_cast<CTestQuesterScreen*>(message.m_screen.get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_name, "Q1");

    std::unique_ptr<CGEMSDoQuester> clone(message.Clone());
    EXPECT_NE(clone->m_screen.get(), message.m_screen.get());
    EXPECT_EQ(clone->m_index, 4);

    // Loading replaces the screen held before; a record that is no element is refused.
    LoadFields(message, Concat({kBase, I32(1), {1}}));
    EXPECT_EQ(message.m_screen, nullptr);
    // The record is complete and of a known class, so the refusal must come from the type check,
    // with badClass as its cause, and not from running out of bytes.
    const Bytes value = Record("CValueInt", Concat({I32(2), I32(0)}));
    EXPECT_EQ(CauseOfLoading(message, Concat({kBase, I32(1), value})), CArchiveException::badClass);

    auto loaded =
        LoadRecord<CGESMAdressDone>(Record("CGESMAdressDone", Concat({kBase, I32(3), kAddress})));
    EXPECT_EQ(loaded->m_index, 3);
    // Comparing the formatted lines covers the eight address fields in one string.
    EXPECT_EQ(loaded->m_subjectInfo.FormatLine(), ExampleAddress().FormatLine());
}

TEST_F(QuestionnaireMessages, DumpLines)
{
    CTestQuesterScreen screen("Q1");
    // The index is the whole of the message's own dump; the screen it carries leaves no line.
    EXPECT_EQ(OwnDumpLines(CGEMSDoQuester(2, &screen)),
              (std::vector<std::string>{"7\tCGEMSDoQuester\tm_index\t2"}));

    CGESMQuesterDone done;
    done.m_index = 1;
    done.m_questerName = "Q1";
    done.m_questions = {"age", "sex"};
    done.m_answers = {"33", "f"};
    // Each list: the first entry on the field's line, the others on lines of their own; the
    // questions end with an empty line.
    EXPECT_EQ(OwnDumpLines(done),
              (std::vector<std::string>{"7\tCGESMQuesterDone\tm_index\t1",
                                        "7\tCGESMQuesterDone\tm_questerName\tQ1",
                                        "7\tCGESMQuesterDone\tm_questions\tage", "\tsex", "",
                                        "7\tCGESMQuesterDone\tm_answers\t33", "\tf"}));
    // Empty lists still end their lines.
    CGESMQuesterDone empty;
    // An empty name still prints the tab before its value. An empty list prints no tab after the
    // field name, and the empty line that closes filled questions is missing too.
    EXPECT_EQ(OwnDumpLines(empty),
              (std::vector<std::string>{
                  "7\tCGESMQuesterDone\tm_index\t0", "7\tCGESMQuesterDone\tm_questerName\t",
                  "7\tCGESMQuesterDone\tm_questions", "7\tCGESMQuesterDone\tm_answers"}));

    // The index without a field name, then the address record with the line prefix.
    CGESMAdressDone address;
    address.m_index = 3;
    address.m_subjectInfo = ExampleAddress();
    EXPECT_EQ(OwnDumpLines(address),
              (std::vector<std::string>{
                  "7\tCGESMAdressDone\t\t3", "7\tCGESMAdressDone\tfirstName\tAnn",
                  "7\tCGESMAdressDone\tlastName\tLee", "7\tCGESMAdressDone\tadress\tMain St 1",
                  "7\tCGESMAdressDone\tzipCode\t8000", "7\tCGESMAdressDone\tlocation\tTown",
                  "7\tCGESMAdressDone\ttelNumber\t123", "7\tCGESMAdressDone\temailAddress\ta@b.c",
                  "7\tCGESMAdressDone\tmoreExperiments\tno"}));
}
