#pragma once
// A subject's inputs: every input a client reports is a message derived from
// CGESM_PGX_ButtonPressed, which carries what every input has (the checkers whose objection the
// subject has accepted, the period). A button that ends or acts in a stage (CGESM_PGX_StageDone,
// also sent by the server when it ends a client's stage itself), an action in a contract box
// (CGESM_PGX_Contract), an input in a plot box with the plot objects drawn
// (CGESM_PGX_PlotInput, with EEXPlotObjectInput) and a chat entry (CGESM_PGX_Chat). A rejected
// input comes back inside a CGEMS_PGX_CheckerMessage.

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "core/containers/NumberArrays.h"
#include "protocol/GameEvent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Actions in a contract box.
enum EContractAction : int32_t {
    ContractMake = 0,
    ContractNoMake = 1,
    ContractSelecte = 2,
    ContractNoSelect = 3,
};

// What every input has. Never travels alone (not registered): only its subclasses are read.
class CGESM_PGX_ButtonPressed : public CGameEvent {
    VX_DECLARE_CLASS(CGESM_PGX_ButtonPressed)
public:
    CGESM_PGX_ButtonPressed() = default;

    // Base fields, then the accepted checkers (index list) and the period (int32).
    void Serialize(CVersionArchive& ar) override;
    CGESM_PGX_ButtonPressed* Clone() const override { return new CGESM_PGX_ButtonPressed(*this); }
    // "m_IDsOfAcceptedCheckers" with the ids on one line, then "m_period".
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    // Element ids of the checkers whose objection the subject has accepted already: the input
    // is not rejected for them.
    CLongArray m_IDsOfAcceptedCheckers;
    int32_t m_period = 0;  // the period in which the input was made
};

// A button that ends or acts in a stage was pressed, with the values entered.
class CGESM_PGX_StageDone : public CGESM_PGX_ButtonPressed {
    VX_DECLARE_CLASS(CGESM_PGX_StageDone)
public:
    CGESM_PGX_StageDone() = default;
    // The server's own: box and button -1, no unlock asked, no values.
    CGESM_PGX_StageDone(int32_t treatmentNumber, int32_t period, int32_t state);

    // Common part, int32 state, box, button and unlock flag, then the entered values. The flag
    // is always written; it is read only from archives of a version above 39 (0 otherwise).
    void Serialize(CVersionArchive& ar) override;
    CGESM_PGX_StageDone* Clone() const override { return new CGESM_PGX_StageDone(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The entered texts become table values.
    void MakeSafeFromClient() override;
    // Common part, "m_state" (by name), "m_windowID", "m_buttonID", "m_doUnlockD"; the values
    // are not dumped.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_state = 0;      // the state of the screen
    int32_t m_windowID = -1;  // the box holding the button, -1 when none
    int32_t m_buttonID = -1;  // the button, -1 when none
    EEXDBModificationArray m_modifications;
    int32_t m_doUnlockD = 0;  // nonzero: answer with CGEMS_PGX_Unlock
};

// An action in a contract box.
class CGESM_PGX_Contract : public CGESM_PGX_ButtonPressed {
    VX_DECLARE_CLASS(CGESM_PGX_Contract)
public:
    CGESM_PGX_Contract() = default;

    // Common part, int32 state and user time, double event time, int32 box, button and action,
    // the record as a table, then the records concerned (index list).
    void Serialize(CVersionArchive& ar) override;
    CGESM_PGX_Contract* Clone() const override;
    // Every field of other; nothing when other is this message.
    void CopyFrom(const CGESM_PGX_Contract& other);
    void Dispatch(CGEHandler& handler) override;
    // The record's texts become table values.
    void MakeSafeFromClient() override;
    // Common part, "m_state" (by name), "m_userTime", "m_eventTime" (its integer part),
    // "m_windowID", "m_buttonID", "m_action" by name (no line for an unknown action), the
    // record as a table, "m_recordIDs" on one line.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_state = 0;
    // Two times measured by the client, recorded with the contract.
    int32_t m_userTime = 0;
    double m_eventTime = 0;
    int32_t m_windowID = 0;  // the contract box
    int32_t m_buttonID = 0;
    int32_t m_action = ContractMake;  // EContractAction
    CVarTable m_record;               // the record entered for a new contract
    CLongArray m_recordIDs;           // the records concerned
};

// One plot object entered by the subject, with the table context it was entered in.
class EEXPlotObjectInput : public EEXObject {
    VX_DECLARE_CLASS(EEXPlotObjectInput)
public:
    EEXPlotObjectInput() = default;
    EEXPlotObjectInput(const EEXPlotObjectInput& other) : EEXObject(other) { CopyFrom(other); }
    EEXPlotObjectInput& operator=(const EEXPlotObjectInput&) = delete;
    ~EEXPlotObjectInput() override = default;

    // int32 element id, the context tables (string list), the context records (index list).
    void Serialize(CVersionArchive& ar) override;
    EEXPlotObjectInput* Clone() const override { return new EEXPlotObjectInput(*this); }
    // Every field of other; nothing when other is this object.
    void CopyFrom(const EEXPlotObjectInput& other);

    int32_t m_elementID = 0;  // the plot element the object belongs to
    // The table context, outermost level first: a table name and a record index per level.
    std::vector<std::string> m_contextTables;
    CLongArray m_contextRecords;
};

// An input in a plot box.
class CGESM_PGX_PlotInput : public CGESM_PGX_ButtonPressed {
    VX_DECLARE_CLASS(CGESM_PGX_PlotInput)
public:
    CGESM_PGX_PlotInput() = default;
    CGESM_PGX_PlotInput(const CGESM_PGX_PlotInput& other);
    CGESM_PGX_PlotInput& operator=(const CGESM_PGX_PlotInput&) = delete;
    ~CGESM_PGX_PlotInput() override;

    // Common part, int32 state, the entered values, the plot objects as an object list (int32
    // count, then an object record of EEXPlotObjectInput each), int32 unlock flag. Loading
    // deletes the objects held before; a record of another class in the list is refused.
    void Serialize(CVersionArchive& ar) override;
    // With clones of the values and the plot objects.
    CGESM_PGX_PlotInput* Clone() const override { return new CGESM_PGX_PlotInput(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The entered texts become table values.
    void MakeSafeFromClient() override;
    // Common part, "m_state" (by name) only.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_state = 0;
    EEXDBModificationArray m_modifications;
    std::vector<std::unique_ptr<EEXPlotObjectInput>> m_plotObjects;
    int32_t m_doUnlock = 0;  // nonzero: answer with CGEMS_PGX_Unlock
};

// A chat entry.
class CGESM_PGX_Chat : public CGESM_PGX_ButtonPressed {
    VX_DECLARE_CLASS(CGESM_PGX_Chat)
public:
    CGESM_PGX_Chat() = default;

    // Common part, int32 state, user time and box, then the entry as a table.
    void Serialize(CVersionArchive& ar) override;
    CGESM_PGX_Chat* Clone() const override { return new CGESM_PGX_Chat(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The entry's texts become table values.
    void MakeSafeFromClient() override;
    // Common part, "m_state" (by name), "m_userTime", "m_windowID", the entry as a table.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_state = 0;
    int32_t m_userTime = 0;  // measured by the client
    int32_t m_windowID = 0;  // the chat box
    CVarTable m_entry;
};
