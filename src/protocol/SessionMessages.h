#pragma once
// Messages that tell a client where it stands in the session, and the subject-state change that
// travels both ways.

#include "protocol/GameEvent.h"

#include <cstdint>
#include <string>

// The server's answer to a client's first message.
class CGEMSFirstInfoToClient : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSFirstInfoToClient)
public:
    CGEMSFirstInfoToClient() = default;
    CGEMSFirstInfoToClient(std::string sessionName, int32_t versionOK)
        : m_sessionName(std::move(sessionName)), m_versioOK(versionOK)
    {
    }

    // Base fields, session name (archive string), flag (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEMSFirstInfoToClient* Clone() const override { return new CGEMSFirstInfoToClient(*this); }
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    std::string m_sessionName;
    int32_t m_versioOK = 0;
};

// The client's number: the target of the record. Base fields only.
class CGEMSIDInfo : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSIDInfo)
public:
    CGEMSIDInfo() = default;
    CGEMSIDInfo* Clone() const override { return new CGEMSIDInfo(*this); }
};

// Seconds left on the client's timer. Transient; its dump is empty.
class CGEMSTime : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSTime)
public:
    CGEMSTime() { m_transient = 1; }
    // The seconds are kept in 16 bits.
    CGEMSTime(int32_t secondsLeft, int32_t pastDeadline)
        : m_secondsLeft(int16_t(secondsLeft)), m_pastDeadline(pastDeadline)
    {
        m_transient = 1;
    }

    // Base fields, the seconds as int32 (widened with their sign), the flag's low 16 bits.
    // Reading keeps the low 16 bits of the int32 and widens the 16-bit flag with zeros.
    void Serialize(CVersionArchive& ar) override;
    CGEMSTime* Clone() const override { return new CGEMSTime(*this); }
    void WriteText(CStdioFile&, const std::string&) const override {}

    int16_t m_secondsLeft = 0;
    int32_t m_pastDeadline = 0;
};

// The end of a bankruptcy.
class CGEMSUnBancrupt : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSUnBancrupt)
public:
    CGEMSUnBancrupt() = default;
    CGEMSUnBancrupt(int32_t treatmentNumber, int32_t changeSubject) : changeSubject(changeSubject)
    {
        this->treatmentNumber = treatmentNumber;
    }

    // Base fields, flag (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEMSUnBancrupt* Clone() const override { return new CGEMSUnBancrupt(*this); }
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t changeSubject = 0;
};

// A subject's answer to a bankruptcy question. Only read by the server.
class CGESMAnswerBancrupt : public CGameEvent {
    VX_DECLARE_CLASS(CGESMAnswerBancrupt)
public:
    CGESMAnswerBancrupt() = default;

    // Base fields, then each flag's low 16 bits; reading widens them with zeros.
    void Serialize(CVersionArchive& ar) override;
    CGESMAnswerBancrupt* Clone() const override { return new CGESMAnswerBancrupt(*this); }
    void Dispatch(CGEHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_showupfeeQuestion = 0;
    int32_t m_answerYes = 0;
};

// A subject's new state: set by the server, or reported by the client.
class CGEXXChangeState : public CGameEvent {
    VX_DECLARE_CLASS(CGEXXChangeState)
public:
    CGEXXChangeState() = default;
    explicit CGEXXChangeState(int32_t newState) : newState(newState) {}

    // Base fields, state (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEXXChangeState* Clone() const override { return new CGEXXChangeState(*this); }
    void Dispatch(CGEHandler& handler) override;
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t newState = 0;
};
