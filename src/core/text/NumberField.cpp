/*
 * Reads an integer or a real from a field's text and tells the user why it failed. Both readers
 * test for an empty text first, convert into a local number and assign the output only after
 * success. Their failures go through ReportFieldError, which chooses the message from the error
 * and the field name.
 */
#include "core/text/NumberField.h"

#include "core/services/EEXApp.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"

namespace {
// Message ids of the input errors: the forms naming the field, and those of the marked field.
enum FieldError { noEntry = 1, notANumber = 2, decimalComma = 3 };
// Added to a FieldError, so notANumber (2) on the marked field asks for message 102.
constexpr int kMarkedFieldOffset = 100;

void ReportFieldError(FieldError error, const std::string& fieldName)
{
    if (fieldName.empty())
        return;
    std::string text;
    if (fieldName == g_markedFieldName)
        GetApp().GetMessage(text, kMarkedFieldOffset + error);
    else
        GetApp().FormatMessage1(text, error, fieldName);
    ShowMessage(text);
}
}  // namespace

bool ReadIntegerField(const std::string& text, int& value, const std::string& fieldName)
{
    if (text.empty()) {
        ReportFieldError(noEntry, fieldName);
        return false;
    }
    int number = 0;
    if (!ReadLeadingInteger(text, number)) {
        ReportFieldError(notANumber, fieldName);
        return false;
    }
    value = number;
    return true;
}

bool ReadRealField(const std::string& text, double& value, const std::string& fieldName)
{
    if (text.empty()) {
        ReportFieldError(noEntry, fieldName);
        return false;
    }
    // StringToReal would refuse the comma too, but the user would then get the general notANumber
    // message, so this test has to come first.
    if (text.find(',') != std::string::npos) {
        ReportFieldError(decimalComma, fieldName);
        return false;
    }
    double number = 0.0;
    if (!StringToReal(text, number)) {
        ReportFieldError(notANumber, fieldName);
        return false;
    }
    value = number;
    return true;
}
