#pragma once
// The program editor's form: the table a program runs over (a list of every table declaration,
// in order, with no filter and no edit field: a table that is not in it is not chosen and OK
// takes an empty name unless one is picked), its owner variable, its condition and its program
// text. It is the one element form with a window of its own (ui/ProgramDialog: the program text
// grows with the window, the window keeps its place between uses); this class holds everything
// that window decides.
//
// OK, in order:
// 1. the program text must parse; when the parser reports an error, the caret goes to the start
//    of the line it reports (lines counted from 1, the caret line counted from 0);
// 2. a condition that is not empty must parse; when the parser reports an error the caret
//    stays where it is (an empty condition means none);
// 3. a temporary program takes the four values and runs its check with the element path in a
//    copy of the variables table (so a refused OK leaves nothing declared); when it fails, the
//    caret goes to the start of the line the check reports, or of the line that holds the caret
//    when it reports none;
// 4. the edited program takes the temporary one's values and keeps its id.
// A text the parser reads as the other kind (a program text that is an expression, a condition
// that is a program) gives no parse and no parser message: the check reports it.
//
// Invariants: the edited program changes only when OK succeeds; a refused OK leaves the
// variables table as it was.

#include "dialogs/FormModel.h"
#include "editor/ElementEditHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EEXProgram;
class EEXStageTreeItemArray;

// The most characters the program text takes.
inline constexpr int32_t kProgramTextLimit = 1048576;

// The names of all table declarations, in order (the standard tables included).
std::vector<std::string> AllTableNames(const EEXStageTreeItemArray* declarations);

class CProgramForm : public CForm {
public:
    enum : int32_t { idTable = 1191, idOwnerVariable = 1192, idCondition = 1022, idProgram = 1149 };
    CProgramForm(EEXProgram& program, const CElementEditContext& context);

    // The line of the program text that holds the caret (from 0); the window tells it before
    // OK, for a failed check that reports no line.
    void SetCaretLine(int32_t line) { m_caretLine = line; }
    // Where the last refused OK puts the caret: the line of the program text (from 0), or none
    // when the caret stays.
    const std::optional<int32_t>& GetErrorCaretLine() const { return m_errorCaretLine; }

    std::string m_table;
    std::string m_ownerVariable;
    std::string m_condition;
    std::string m_programText;

protected:
    bool Validate() override;

private:
    // The caret line for a line reported by the parser or a check (from 1); none reported
    // (below 1) keeps the caret's line.
    int32_t CaretLineOf(int32_t reportedLine) const;

    EEXProgram& m_program;
    CElementEditContext m_context;
    int32_t m_caretLine = 0;
    std::optional<int32_t> m_errorCaretLine;
};
