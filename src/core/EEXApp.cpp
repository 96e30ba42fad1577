/*
 * Looks up message texts by number and fills an argument into them. A lookup tries the application
 * object's own texts first, then the built-in English table, and ends with a fixed error text.
 * FormatMessage1 builds on that lookup. GetApp and SetApp share one pointer to the current
 * application object, which starts at a default instance.
 */
#include "core/EEXApp.h"

#include "platform/Format.h"

namespace {
// The texts are string literals, so a pointer returned from the table stays valid for the whole
// run.
struct MessageText {
    int id;
    const char* text;
};

// English texts of the messages that the model uses.
constexpr MessageText kEnglish[] = {
    {0, ""},
    {1, "You have not yet made an entry into field \"%s\""},
    {2, "In field \"%s\" you must enter a NUMBER."},
    {3, "Field \"%s\": You entered a comma instead of a decimal POINT."},
    {4, "In field \"%s\" the lowest possible entry is %s."},
    {5, "In field \"%s\" the highest possible entry is %s."},
    {6, "In field \"%s\" only integer numbers are allowed."},
    {7, "In field \"%s\" you have to enter a multiple of %s."},
    {8, "In field \"%s\" only the predefined values are allowed."},
    {9, "You have not yet  made an entry in ALL fields."},
    {10, "Yes"},
    {11, "No"},
    {12, "You have to make an entry."},
    {13, "You have to select a line."},
    {14, "You have to enter at least %s characters into field \"%s\"."},
    {15, "You cannot enter more than %s characters into field \"%s\"."},
    {101, "You have not yet made an entry into the marked field."},
    {102, "In the marked field you must enter a NUMBER."},
    {103, "In the marked field you entered a comma instead of a decimal POINT."},
    {104, "In the marked field the lowest possible entry is %s."},
    {105, "In the marked field the highest possible entry is %s."},
    {106, "In the marked field only integer round numbers are allowed."},
    {107, "In the marked field you have to enter a multiple of %s."},
    {108, "In the marked field only the predefined values are allowed."},
    {2000, "Period"},
    {2001, "of"},
    {2002, "Trial "},
    {2003, "Remaining time [sec]:"},
    {2004, "Please reach a decision."},
    {2005, "Please wait until the experiment continues."},
    {2006, " Help "},
    {2007, "Press \"OK\" to continue."},
    {2008, "You are making losses. Do you want to invest the showupfee in order to continue?"},
    {2009, "You are  making losses. Do you want to continue?"},
    {2010, "Please wait until the experimenter unlocks your PC."},
    {2011, "Address"},
    {2012, "Address"},
    {2013, "First Name"},
    {2014, "Surname"},
    {2015, "Street"},
    {2016, "Postal code"},
    {2017, "Town"},
    {2018, "Telephone"},
    {2019, "Email"},
    {2020, "Would you like to participate in further experiments?"},
    {2021, "continue"},
    {2022, "Help"},
    {2023, "Please enter your name and adress.\v\n\rYour entries are confidential.\n\n"},
};

EEXApp g_defaultApp;
// Never null: it starts at the default object, and SetApp replaces a null with that object's
// address.
EEXApp* g_app = &g_defaultApp;
} // namespace

const char* EEXApp::BuiltInText(int /*language*/, int id) const
{
    // Only the English table is built in so far; every language falls back to it.
    for (const auto& m : kEnglish)
        if (m.id == id)
            return m.text;
    // Null marks an unknown number and differs from the empty text of id 0, which is a valid
    // entry.
    return nullptr;
}

void EEXApp::GetMessage(std::string& text, int id) const
{
    auto it = m_ownTexts.find(id);
    // An own text wins even when it is empty, because the test is for the entry and not for its
    // content.
    if (it != m_ownTexts.end()) {
        text = it->second;
        return;
    }
    const char* builtIn = BuiltInText(m_language, id);
    text = builtIn ? builtIn : "ERROR: MISSING STRING";
}

std::string EEXApp::GetMessage(int id) const
{
    std::string text;
    GetMessage(text, id);
    return text;
}

// Copies the format character by character. With id 4 and the argument "Price", the first "%s"
// becomes Price and the second stays in the result as "%s". The argument is appended without being
// scanned, so percent signs inside it are kept.
void EEXApp::FormatMessage1(std::string& text, int id, const std::string& argument) const
{
    // Fill the first "%s" only; any other '%' stays as it is, so a text can never read a
    // missing argument.
    std::string format = GetMessage(id);
    // The argument must not be the same string as text, since it is read only after this clear.
    text.clear();
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has no following character and is copied as it is.
        if (format[i] == '%' && i + 1 < format.size()) {
            // A doubled percent sign gives a single one, before and after the argument has been
            // filled in.
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && !filled) {
                text += argument;
                filled = true;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
}

EEXApp& GetApp() { return *g_app; }

// Only the pointer is kept, so the caller still owns the object and must keep it alive while it is
// current. Passing null brings back the default object.
void SetApp(EEXApp* app) { g_app = app ? app : &g_defaultApp; }
