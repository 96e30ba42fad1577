#pragma once
// The search settings that Find... and Find Next of the tree views share: one object for the
// whole application run (GetFindInfo), kept from one Find... to the next and across documents,
// stored nowhere. The find dialog edits them; the search itself compares them with labels.

#include <string>

class CFindInfo {
public:
    std::string m_text;   // the text to find
    int m_down = 1;       // 1: search downwards, 0: upwards
    int m_matchCase = 0;  // the case must match
    int m_wordOnly = 0;   // whole words only

    // True when label holds the text (with the settings' case and word rules). Never true for
    // an empty text. A word is bounded by the label's ends or by characters that are not
    // letters, digits or "_".
    bool Matches(const std::string& label) const;
};

// The application's settings.
CFindInfo& GetFindInfo();

// The members of the find dialog: copied from the settings when it opens (direction 1 for
// down, 0 for up) and written back by OK.
class CFindDialog {
public:
    explicit CFindDialog(CFindInfo& findInfo);
    // Writes text, direction (down exactly when the second radio button, Down, is chosen),
    // match case and word only back into the settings.
    void OnOK();

    CFindInfo& m_findInfo;
    int m_matchCase;
    std::string m_text;
    int m_wordOnly;
    int m_direction;  // 0 Up, 1 Down
};
