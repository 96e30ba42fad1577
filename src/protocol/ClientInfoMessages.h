#pragma once
// Three messages of a subject client about itself: the identification it sends first on every
// connection (CGESMClientInfo), a line for the session's time file (CGESMTimeLog) and an error
// report (CGESM_Logging). Each is the base fields and then its own fields in the listed order.

#include "core/containers/NumberArrays.h"
#include "protocol/GameEvent.h"

#include <cstdint>
#include <string>

// The client's name (its identity in the session), the IP address text it reports and its
// program version.
class CGESMClientInfo : public CGameEvent {
    VX_DECLARE_CLASS(CGESMClientInfo)
public:
    CGESMClientInfo() = default;

    // Base fields, then the three texts (archive strings).
    void Serialize(CVersionArchive& ar) override;
    CGESMClientInfo* Clone() const override { return new CGESMClientInfo(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The three texts are names: bounded, without control characters.
    void MakeSafeFromClient() override;
    // "m_name", "m_IPAddress", "m_version", each with its text.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    std::string m_name;
    std::string m_IPAddress;
    std::string m_version;
};

// A line for the time file.
class CGESMTimeLog : public CGameEvent {
    VX_DECLARE_CLASS(CGESMTimeLog)
public:
    CGESMTimeLog() = default;

    // Base fields, then the description (archive string); the client text is not stored.
    void Serialize(CVersionArchive& ar) override;
    // The description is copied, the client text is not.
    CGESMTimeLog* Clone() const override;
    void Dispatch(CGEHandler& handler) override;
    // The description is fields of one line: bounded, tabs kept, no other control character.
    void MakeSafeFromClient() override;
    // "m_descriptionStr" with its text; never the client text.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    // Filled on receipt by the server with the client's number and name ("%d\t%s", or
    // "?\t%s" for a connection without subject).
    std::string m_clientText;
    std::string m_descriptionStr;
};

// An error the client reports.
class CGESM_Logging : public CGameEvent {
    VX_DECLARE_CLASS(CGESM_Logging)
public:
    CGESM_Logging() = default;

    // Base fields, int32 period, int32 error code, then the parameters as an index list.
    void Serialize(CVersionArchive& ar) override;
    CGESM_Logging* Clone() const override { return new CGESM_Logging(*this); }
    void Dispatch(CGEHandler& handler) override;
    // "m_period", "m_errorCode", and the parameters on one line.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_period = 0;
    int32_t m_errorCode = 0;
    CLongArray m_errorParams;
};
