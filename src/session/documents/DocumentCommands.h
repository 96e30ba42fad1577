#pragma once
// The treatment document's commands that change its treatment in one go: the group matchings
// of the parameter table (Partner, Stranger, As First Selected Period, Perfect Stranger, Typed
// Perfect Stranger, Transform), Import Variable Table, Make Stage Names Unique and the text
// export. They work on the treatment (CGameParam) without windows: what a dialog asks (the
// type sizes, the transformation, the variable name, the file) comes in as parameters, and the
// questions and messages go through the message functions (core/messages/Message.h).
//
// The matchings work on the parameter table's group numbers: rows = the table's periods
// (practice periods first), columns = its subjects (numTableSubjects; none for an open number),
// group size = numsubjects / numgroups of the general parameters. None of them marks the
// document modified; the document updates its views after them.

#include "session/documents/DocumentCommandsMatching.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameParam;
class CGenParam;
class CLong2DArray;

inline constexpr const char* kPerfectStrangerQuestion =
    "Warning: This operation can take some time.\n\nDo you want to continue?";
inline constexpr const char* kTypedPerfectStrangerQuestion =
    "Warning: This operation can take some time.\n\nDo you want to continue ?";
inline constexpr const char* kFillQuestion =
    "Is is not possible to find an perfect strange matching for that many periods. Do you "
    "nevertheless want to fill in the matching for the first periods?";
inline constexpr const char* kVariableNamePrompt = "Name of variable:";
inline constexpr const char* kCannotOpenImportMessage = "Error: Could not open file.";
inline constexpr const char* kImportCellErrorMessage = "Error in period %d; subject %d";

// The group numbers of the table as a rows x subjects matrix, and back.
CLong2DArray CopyGroups(const CGameParam& treatment);
void PasteGroups(CGameParam& treatment, const CLong2DArray& groups);

// Partner: after the group-size check, the group of column j is j / group size + 1 in every
// period. False (and nothing changed) when the check fails, after its message.
bool MatchPartner(CGameParam& treatment);
// Stranger: after the group-size check, in every period the groups 1, 2, ..., numgroups, 1, ...
// are handed out in turn to subjects drawn at random until every subject has one.
bool MatchStranger(CGameParam& treatment);
// Every period takes the groups of the first period.
void MatchAsFirstSelectedPeriod(CGameParam& treatment);

// Asks kPerfectStrangerQuestion; then the search. When it finds no complete matching, asks
// kFillQuestion (none exists) or kStoppedFillQuestion (its step limit stopped it); "Yes, fill"
// writes the best matching found.
EPerfectStrangerOutcome MatchPerfectStrangerCommand(CGameParam& treatment,
                                                    const CMatchingSearchLimits& limits = {});
// The same with the type sizes of the group-type dialog (their sum must be the group size,
// else kTypeSizesSumMessage) and kTypedPerfectStrangerQuestion.
EPerfectStrangerOutcome MatchTypedPerfectStrangerCommand(CGameParam& treatment,
                                                         const std::vector<int32_t>& typeSizes,
                                                         const CMatchingSearchLimits& limits = {});
// TransformMatching of the groups with the dialog's choice (EMatchingTransformation).
void TransformMatchingCommand(CGameParam& treatment, int kind, int32_t value);

// Import Variable Table: the file's lines are the periods, its tab-separated fields the
// subjects; each non-empty field appends "name = field;" to the cell's program when the new
// program parses and checks against the treatment's tables, else the cell stays and
// kImportCellErrorMessage names it (period and subject from 0). An empty line or the end of the
// file ends the import. False when the file cannot be opened (after kCannotOpenImportMessage).
bool ImportVariableTable(CGameParam& treatment, const std::string& variableName,
                         const std::string& path);

// Renames every stage whose name an earlier stage carries to the first "name k" (k = 1, 2,
// ...) that no other stage carries at that moment. True when a stage was renamed.
bool MakeStageNamesUnique(CGenParam& background);

// Writes the treatment's text to path (created or emptied). Throws CFileException when the file
// cannot be written.
void ExportTreatment(const CGameParam& treatment, const std::string& documentTitle,
                     const std::string& path);
