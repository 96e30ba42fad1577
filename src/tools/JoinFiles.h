#pragma once
// Join Files: every row of a data file is written with the row of a key file that has the same
// key appended to it. The key is made of columns named by the user, link variables in the data
// file and key variables in the key file, in matching order.

#include <string>

// The model of the Join Files dialog: its fields, and the rule its OK button applies.
class CToolJoinDialog {
public:
    // Checks the choices before the dialog closes: both files open and name every variable in
    // their header lines. Shows the reason and returns false when the dialog has to stay open.
    bool OnOK();

    std::string m_dataFile;
    std::string m_keyFile;
    std::string m_outputFile;
    std::string m_keyVariables;
    std::string m_linkVariables;
    bool m_ignoreLeadingZeros = false;
    bool m_ignoreWhiteSpace = false;
    bool m_storeLinesWithoutKey = false;
};

// A composed key as the matching uses it: with ignoreLeadingZeros every "0" at its start is
// removed, then with ignoreWhiteSpace every blank.
std::string AdjustJoinKey(std::string key, bool ignoreLeadingZeros, bool ignoreWhiteSpace);

// The menu command: shows the dialog and joins the files it names.
void JoinFiles();
// Joins the files named by the dialog's fields.
void JoinFiles(const CToolJoinDialog& choices);
