// The field kinds of the form model: how members become control texts and back, the messages
// of the number fields, radio groups without a choice, drop-down lists by exact text, hidden
// rows that keep their values, and an OK that changes nothing unless it succeeds.

#include "DialogTestSupport.h"
#include "CommaLocale.h"

#include <cmath>

namespace {
// A small form with a row for each field kind under test, each row tying a control id to a member.
// The tests set members, call Open to turn them into control texts, edit those through Values and
// let OnOK carry them back. Validate runs after the number fields have been converted; it counts
// its calls and answers with m_accept, so a test can tell a refused rule from a refused number.
// The comma locale is switched on where the decimal point must not depend on the locale.
class CSampleForm : public CForm {
public:
    CSampleForm() : CForm(999, "Sample", EOkMode::None)
    {
        AddRow(1, "Text", EFieldKind::Text, m_text);
        AddRow(2, "Integer", EFieldKind::Integer, m_integer);
        AddRow(3, "Real", EFieldKind::Real, m_real);
        AddRow(4, "Check", EFieldKind::Check, m_check);
        // One member serves both buttons: it holds the index, 0 for id 5 and 1 for id 6, and the
        // row carries the first id.
        AddRadio("Radio", {{5, "a"}, {6, "b"}}, m_radio);
        // AddRow returns the new row, so the entries can be filled in at once. The initial m_list,
        // "globals", is not among them.
        AddRow(7, "List", EFieldKind::DropDown, m_list).m_entries = {"subjects", "contracts"};
        AddRow(8, "Hidden", EFieldKind::Text, m_hidden).m_hidden = true;
        AddRow(9, "Shown", EFieldKind::Shown, m_shown);
    }
    bool Validate() override
    {
        // Counted before the answer is given, so that refused calls show up in the count as well.
        ++m_validations;
        return m_accept;
    }

    std::string m_text = "t";
    int32_t m_integer = 7;
    double m_real = 0.1;
    int32_t m_check = 1;
    // -1 stands for a group in which no button is chosen.
    int32_t m_radio = -1;
    std::string m_list = "globals";
    std::string m_hidden = "kept";
    std::string m_shown = "shown";
    bool m_accept = true;
    int m_validations = 0;
};
}  // namespace

TEST(FormModel, OpeningShowsTheMembersAsControlTexts)
{
    CCommaLocale comma;
    // Without an active comma locale the test would pass for the wrong reason, so it stops here.
    ASSERT_TRUE(comma.IsActive()) << CCommaLocale::kMissingMessage;
    CSampleForm form;
    form.m_real = 2.5;
    form.Open();
    const CFormValues& v = form.Values();
    EXPECT_EQ(v.Get(1), "t");
    EXPECT_EQ(v.Get(2), "7");
    EXPECT_EQ(v.Get(3), "2.5");
    EXPECT_EQ(v.Get(4), "1");
    EXPECT_EQ(v.GetRadio(5), -1);
    EXPECT_EQ(v.Get(7), "") << "a stored name that is not listed leaves nothing chosen";
    EXPECT_EQ(v.Get(8), "kept");
    EXPECT_FALSE(v.IsShown(8));
    EXPECT_TRUE(v.IsShown(1));
    EXPECT_EQ(v.Get(9), "shown");
}

TEST(FormModel, RealsAreWrittenWithFifteenDigits)
{
    // Fifteen significant digits keep 0.1 as "0.1", where seventeen would give
    // 0.10000000000000001. One third is cut after fifteen threes, and negative zero loses its
    // sign.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {1e20, "1e+20"}, {-0.0, "0"}, {12, "12"}};
    for (const auto& [value, text] : cases) {
        CSampleForm form;
        form.m_real = value;
        form.Open();
        EXPECT_EQ(form.Values().Get(3), text);
    }
}

TEST(FormModel, NumberFieldsRefuseWhatIsNoNumber)
{
    CCommaLocale comma;
    ASSERT_TRUE(comma.IsActive()) << CCommaLocale::kMissingMessage;
    struct Case {
        const char* integer;
        const char* real;
        const char* message;  // "" when OK passes
        int32_t integerValue;
        double realValue;
    };
    // Blanks around a number and a leading plus are accepted. 3000000000 is refused because it
    // exceeds 2147483647, the largest int32_t, and "2,5" is refused even though the active locale
    // uses a comma.
    const Case cases[] = {
        {"12", "2.5", "", 12, 2.5},
        {" -3 ", " 1e3 ", "", -3, 1000},
        {"+4", "-0.25", "", 4, -0.25},
        {"1.5", "1", "Enter an integer.", 7, 0.1},
        {"", "1", "Enter an integer.", 7, 0.1},
        {"abc", "1", "Enter an integer.", 7, 0.1},
        {"3000000000", "1", "Enter an integer.", 7, 0.1},
        {"12x", "1", "Enter an integer.", 7, 0.1},
        {"1", "2,5", "Enter a number.", 1, 0.1},
        {"1", "", "Enter a number.", 1, 0.1},
        {"1", "x", "Enter a number.", 1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.integer) + " / " + c.real);
        CShownMessages shown;
        CSampleForm form;
        form.Open();
        const bool ok = TypeAndOk(form, {{2, c.integer}, {3, c.real}});
        EXPECT_EQ(ok, std::string(c.message).empty());
        EXPECT_EQ(form.m_validations, ok ? 1 : 0) << "no rule runs after a bad number";
        if (!ok) {
            EXPECT_EQ(shown.Shown(), std::vector<std::string>{c.message});
        }
        // Rows are converted in order, and those before the bad one keep their new value: "1" with
        // "2,5" leaves m_integer at 1 and m_real at its initial 0.1. A bad integer leaves both at
        // 7 and 0.1.
        EXPECT_EQ(form.m_integer, c.integerValue);
        EXPECT_EQ(form.m_real, c.realValue);
    }
}

TEST(FormModel, ChecksRadiosListsAndHiddenRowsAreExchanged)
{
    CSampleForm form;
    form.Open();
    form.Values().SetChecked(4, false);
    form.Values().SetRadio(5, 1);
    form.Values().Set(7, "contracts");
    ASSERT_TRUE(form.OnOK());
    EXPECT_EQ(form.m_check, 0);
    EXPECT_EQ(form.m_radio, 1);
    EXPECT_EQ(form.m_list, "contracts");
    EXPECT_EQ(form.m_hidden, "kept") << "a hidden row keeps and exchanges its value";

    // The raw text "-1" is how a group without a choice looks among the values. The form was
    // already accepted once, and OK works again on the same object.
    form.Values().Set(5, "-1");
    form.Values().Set(7, "");
    ASSERT_TRUE(form.OnOK());
    EXPECT_EQ(form.m_radio, -1);
    EXPECT_EQ(form.m_list, "") << "nothing chosen in a list gives the empty text";
}

TEST(FormModel, AFailedRuleKeepsTheFormOpenForAnotherTry)
{
    CSampleForm form;
    form.Open();
    form.m_accept = false;
    EXPECT_FALSE(TypeAndOk(form, {{1, "new"}}));
    EXPECT_EQ(form.Values().Get(1), "new") << "the entries stay as typed";
    // Nothing is typed again; the second OK works with the entries that the refusal left in place.
    form.m_accept = true;
    EXPECT_TRUE(form.OnOK());
    EXPECT_EQ(form.m_validations, 2);
}

TEST(FormModel, TheDescriptorFindsRowsByControlId)
{
    CSampleForm form;
    // The rows exist from construction on, so Open is not needed to look them up.
    const CFormDescriptor& d = form.Descriptor();
    EXPECT_EQ(d.m_resourceId, 999);
    EXPECT_EQ(d.m_caption, "Sample");
    // Asserted first because the next lines dereference the result.
    ASSERT_NE(d.FindRow(6), nullptr);
    EXPECT_EQ(d.FindRow(6)->m_id, 5) << "a radio button belongs to its group's row";
    EXPECT_EQ(d.FindRow(6)->m_label, "Radio");
    EXPECT_EQ(d.FindRow(1234), nullptr);
}
