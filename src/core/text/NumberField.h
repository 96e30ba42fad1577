#pragma once
// Readers of the numbers that the experimenter or the text import enter into fields. A failure
// is reported with a message of the current language: under the field name "__" the message
// speaks of "the marked field", under any other non-empty name it names the field, and under an
// empty name nothing is shown. On failure the output is left unchanged.

#include <string>

// The text read as "%d" (leading white space allowed, what follows the digits ignored).
bool ReadIntegerField(const std::string& text, int& value, const std::string& fieldName);
// The text read by StringToReal; a comma anywhere is reported as a decimal comma.
bool ReadRealField(const std::string& text, double& value, const std::string& fieldName);
