#pragma once
// What a subject's input is checked against before anything of it stays: the gate (the input's
// state is the client's current one, an active screen state, and its period the game's), the
// rules of the client's screen (GameInputRules.h, worked out once per stage), the checkers of an
// element, and the records of a contract entry or a chat line, tried on a copy of their target
// table before they are appended to it.
//
// It belongs to one game and works on that game's table set. The screens' rules hold while the
// treatment does not change: loading the treatment again forgets them.
//
// Everything runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGame;
class CLongArray;
class CMultiVarTable;
class CPlayer;
class CScreenInputs;
class CVarTable;
class EEXChecker;
class EEXPlotInput;
class EEXStage;
class EEXStageTreeItemArray;

class CGameInputChecks {
public:
    explicit CGameInputChecks(CGame& game);
    ~CGameInputChecks();
    CGameInputChecks(const CGameInputChecks&) = delete;
    CGameInputChecks& operator=(const CGameInputChecks&) = delete;

    // The gate of an input; an input that fails it is passed over.
    bool PassesGate(const CPlayer& player, int32_t state, int32_t period) const;
    // What the screen of the input's state lets the client write; null when the input fails
    // the gate.
    const CScreenInputs* ScreenOfInput(const CPlayer& player, int32_t state, int32_t period) const;
    // The treatment was loaded again: the screens' rules are worked out anew.
    void ForgetScreens();

    // Whether the checker's condition holds in the current context (a condition that did not
    // parse objects to nothing).
    static bool CheckerHolds(const EEXChecker& checker, CMultiVarTable& tables);
    // The first checker of the list whose condition fails for the current context (evaluated
    // by holds) and whose objection the subject has not accepted; null for none.
    static const EEXChecker* FirstObjectingChecker(
        const EEXStageTreeItemArray* checkers, const CLongArray& accepted,
        const std::function<bool(const EEXChecker&)>& holds);

    // The records tried on a copy (the target table's variables added) entered as the table
    // "__", each record with the context (globals 0, subjects s, "__" r): first, with bounds,
    // the values against the bounds of what enters them (a value out of them sets refusal and
    // gives null), then the checkers; the first objecting checker or null. "__" is out of the
    // set again afterwards.
    const EEXChecker* CheckOnACopy(CPlayer& player, const CVarTable& records,
                                   const std::string& target, const EEXStageTreeItemArray* checkers,
                                   const CLongArray& accepted, const CScreenInputs* bounds,
                                   std::string& refusal);
    // The records of a contract entry or chat line as the screen enters them into the target:
    // the records themselves, or, when they carry columns the screen does not enter there, a
    // copy without them (kept holds it); such columns are noted on standard error once per
    // table and column.
    const CVarTable& EnteredColumns(const CPlayer& player, const char* kind,
                                    const CScreenInputs& screen, const CVarTable& records,
                                    const std::string& target, const EEXPlotInput* plotInput,
                                    std::unique_ptr<CVarTable>& kept) const;
    // Appends each record to the target table with the context (globals 0, subjects s, target
    // r) and copies it in; the new records' indices.
    std::vector<int> AppendRecords(CPlayer& player, const CVarTable& records,
                                   const std::string& target);

private:
    CGame& m_game;
    // ScreenOfInput's rules by stage.
    mutable std::map<const EEXStage*, std::unique_ptr<CScreenInputs>> m_screenInputs;
    // "table\tcolumn" of the columns that entries carried and the screen does not enter.
    mutable std::set<std::string> m_notedColumns;
};
