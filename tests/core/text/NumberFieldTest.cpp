/*
 * Checks the two functions that read a number from the text of an entry field. They return whether
 * the text was accepted, leave the caller's variable alone if not, and report a message. The field
 * name picks the wording: "__" speaks of the marked field, another name is quoted, and an empty
 * name keeps the failure silent. A CMessageCollector gathers what was reported.
 */
#include "core/text/NumberField.h"

#include "core/services/EEXApp.h"
#include "core/messages/Message.h"

#include "ScopedLanguage.h"

#include <gtest/gtest.h>

namespace {
const char* const kMarkedEmpty = "You have not yet made an entry into the marked field.";
const char* const kMarkedNumber = "In the marked field you must enter a NUMBER.";
const char* const kMarkedComma =
    "In the marked field you entered a comma instead of a decimal POINT.";
const char* const kNamedEmpty = "You have not yet made an entry into field \"Price\"";
const char* const kNamedNumber = "In field \"Price\" you must enter a NUMBER.";
const char* const kNamedComma = "Field \"Price\": You entered a comma instead of a decimal POINT.";
}  // namespace

TEST(NumberField, ReadIntegerField)
{
    // The expected messages are the English ones, so the language is fixed for the length of the
    // test.
    CScopedLanguage english(languageEnglish);
    struct Case {
        const char* text;
        const char* fieldName;
        bool ok;
        int value;
        const char* message;
    };
    // Reading stops at the first character that cannot continue the integer, so 17xyz gives 17. A
    // lone blank counts as a wrong number, not as a missing entry, and 5000000000 is refused
    // because it exceeds a 32-bit int.
    const Case cases[] = {
        {"42", "__", true, 42, ""},
        {" 17xyz", "Price", true, 17, ""},
        {"3,7", "__", true, 3, ""},  // a decimal comma ends the number
        {"", "__", false, 0, kMarkedEmpty},
        {"", "Price", false, 0, kNamedEmpty},
        {"", "", false, 0, ""},
        {"abc", "__", false, 0, kMarkedNumber},
        {" ", "Price", false, 0, kNamedNumber},
        {"abc", "", false, 0, ""},
        {"5000000000", "__", false, 0, kMarkedNumber},
    };
    for (const auto& c : cases) {
        // A new collector for each row keeps messages of earlier rows out of the comparison.
        CMessageCollector collector;
        int value = -5;
        EXPECT_EQ(ReadIntegerField(c.text, value, c.fieldName), c.ok) << c.text;
        // No row expects -5, so it shows that a refused text left the variable untouched.
        EXPECT_EQ(value, c.ok ? c.value : -5) << c.text;
        EXPECT_EQ(collector.GetMessages(), c.message) << c.text;
    }
}

TEST(NumberField, ReadRealField)
{
    CScopedLanguage english(languageEnglish);
    struct Case {
        const char* text;
        const char* fieldName;
        bool ok;
        double value;
        const char* message;
    };
    // Unlike the integer reader, this one wants the whole text to be a number: a trailing blank is
    // enough to refuse 2.5.
    const Case cases[] = {
        {"2.5", "__", true, 2.5, ""},
        {"-1e-05", "Price", true, -1e-05, ""},
        {"", "__", false, 0, kMarkedEmpty},
        {"", "Price", false, 0, kNamedEmpty},
        {"2,5", "__", false, 0, kMarkedComma},
        {"2,5", "Price", false, 0, kNamedComma},
        {"2,5", "", false, 0, ""},
        {"a,b", "__", false, 0, kMarkedComma},  // the comma is reported before the rest
        {"2.5 ", "__", false, 0, kMarkedNumber},
        {"ten", "Price", false, 0, kNamedNumber},
        {"ten", "", false, 0, ""},
    };
    for (const auto& c : cases) {
        CMessageCollector collector;
        double value = -5;
        EXPECT_EQ(ReadRealField(c.text, value, c.fieldName), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -5) << c.text;
        EXPECT_EQ(collector.GetMessages(), c.message) << c.text;
    }
}

TEST(NumberField, MessagesComeFromTheApplicationsTexts)
{
    EEXApp app;
    app.SetMessageText(103, "Komma im markierten Feld.");
    app.SetMessageText(2, "Im Feld \"%s\" muss eine ZAHL stehen.");
    SetApp(&app);
    CMessageCollector collector;
    double real = 0;
    int integer = 0;
    EXPECT_FALSE(ReadRealField("1,5", real, "__"));
    EXPECT_FALSE(ReadIntegerField("x", integer, "Menge"));
    // The app object is local to this test, so the application pointer is cleared before the
    // object goes out of scope.
    SetApp(nullptr);
    // The later message stands in front of the earlier one, joined by a colon and a blank.
    EXPECT_EQ(collector.GetMessages(),
              "Im Feld \"Menge\" muss eine ZAHL stehen.: Komma im markierten Feld.");
}
