#pragma once
// The five messages that steer a subject's client through a running treatment: show the screen
// of a state (CGEMS_PGX_GoStage), a period begins (CGEMS_PGX_PeriodParameters), the answer to an
// input a checker rejected or a confirmation (CGEMS_PGX_CheckerMessage), start an external
// program on the client's computer (CGEMS_PGX_StartExtProgram), and the server has handled the
// client's input (CGEMS_PGX_Unlock). Server to client; no handler operation; never in the
// session log. treatmentNumber is the id of the running treatment that sends them.

#include "protocol/GameEvent.h"

#include <cstdint>
#include <memory>
#include <string>

class CGESM_PGX_ButtonPressed;

// Show the screen of a state.
class CGEMS_PGX_GoStage : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_GoStage)
public:
    CGEMS_PGX_GoStage() = default;
    CGEMS_PGX_GoStage(int32_t treatmentNumber, int32_t period, int32_t state);

    // Base fields, int32 period, int32 state.
    void Serialize(CVersionArchive& ar) override;
    CGEMS_PGX_GoStage* Clone() const override { return new CGEMS_PGX_GoStage(*this); }
    // "m_period", "m_state" (by name).
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_period = 0;
    int32_t m_state = 0;
};

// A period begins. Base fields only.
class CGEMS_PGX_PeriodParameters : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_PeriodParameters)
public:
    CGEMS_PGX_PeriodParameters() = default;
    explicit CGEMS_PGX_PeriodParameters(int32_t treatmentNumber)
    {
        this->treatmentNumber = treatmentNumber;
    }
    CGEMS_PGX_PeriodParameters* Clone() const override
    {
        return new CGEMS_PGX_PeriodParameters(*this);
    }
};

// The answer to an input: the checker that objected to it, or the confirmation that it was
// taken, with a copy of the input.
class CGEMS_PGX_CheckerMessage : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_CheckerMessage)
public:
    CGEMS_PGX_CheckerMessage();
    // Keeps a clone of the input (none for null).
    CGEMS_PGX_CheckerMessage(int32_t treatmentNumber, int32_t period, int32_t state,
                             int32_t checkerID, const CGESM_PGX_ButtonPressed* input);
    ~CGEMS_PGX_CheckerMessage() override;
    CGEMS_PGX_CheckerMessage(const CGEMS_PGX_CheckerMessage&) = delete;
    CGEMS_PGX_CheckerMessage& operator=(const CGEMS_PGX_CheckerMessage&) = delete;

    // Base fields, int32 period, state and checker id, then the input as an object record
    // (the null record when there is none). Loading deletes the input held before.
    void Serialize(CVersionArchive& ar) override;
    // With a clone of the input.
    CGEMS_PGX_CheckerMessage* Clone() const override;
    // "m_period", "m_state" (by name), "m_checkerID"; then the input's own dump with the given
    // prefix followed by "m_buttonPressedEvent\t".
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_period = 0;
    int32_t m_state = 0;
    // The checker that objected; for a confirmation the input's button element or -1.
    int32_t m_checkerID = 0;
    std::unique_ptr<CGESM_PGX_ButtonPressed> m_buttonPressedEvent;
};

// Start an external program on the client's computer.
class CGEMS_PGX_StartExtProgram : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_StartExtProgram)
public:
    CGEMS_PGX_StartExtProgram() = default;
    // The command line and directory with their inserts already evaluated.
    CGEMS_PGX_StartExtProgram(int32_t treatmentNumber, int32_t period, int32_t state,
                              int32_t programID, std::string commandLine,
                              std::string currentDirectory);

    // Base fields, int32 period, state and program id, then the command line and the directory
    // (archive strings).
    void Serialize(CVersionArchive& ar) override;
    CGEMS_PGX_StartExtProgram* Clone() const override
    {
        return new CGEMS_PGX_StartExtProgram(*this);
    }
    // "m_period", "m_state" (by name), "m_programID", "m_commandLine", "m_currentDirectory".
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_period = 0;
    int32_t m_state = 0;
    int32_t m_programID = 0;  // element id of the external-program element
    std::string m_commandLine;
    std::string m_currentDirectory;
};

// The server has handled the client's input: the client may take input again. Base fields only.
class CGEMS_PGX_Unlock : public CGameEvent {
    VX_DECLARE_CLASS(CGEMS_PGX_Unlock)
public:
    CGEMS_PGX_Unlock() = default;
    explicit CGEMS_PGX_Unlock(int32_t treatmentNumber) { this->treatmentNumber = treatmentNumber; }
    CGEMS_PGX_Unlock* Clone() const override { return new CGEMS_PGX_Unlock(*this); }
};
