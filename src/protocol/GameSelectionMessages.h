#pragma once
// The two messages that put a subject's client into a treatment: the selection of the treatment
// with the subject's role (CGEMSSelectGame) and the treatment's general parameters with its
// stages and screens (CGEMSParameters). Server to client; no handler operation.

#include "protocol/GameEvent.h"

#include <cstdint>
#include <memory>
#include <string>

class CParam;

// The treatment the client takes part in, and the subject's role in it.
class CGEMSSelectGame : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSSelectGame)
public:
    // An empty name, for reading.
    CGEMSSelectGame() = default;
    // The treatment number goes into the base field.
    CGEMSSelectGame(std::string gameName, int32_t roleID, int32_t clearHistory,
                    int32_t treatmentNumber);

    // Base fields, then the name (archive string), the role id and the flag (int32).
    void Serialize(CVersionArchive& ar) override;
    CGEMSSelectGame* Clone() const override { return new CGEMSSelectGame(*this); }
    // "m_gameName", "m_roleID", "m_clearHistory" (yes/no), then the treatment number once
    // more as "m_treatmentNumber".
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    std::string m_gameName;
    int32_t m_roleID = 0;
    int32_t m_clearHistory = 0;
};

// The treatment's general parameters with its stages and screens.
class CGEMSParameters : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSParameters)
public:
    // No parameters, for reading.
    CGEMSParameters();
    // Holds a clone of the parameters (none for null), never the object itself; the treatment
    // number goes into the base field.
    CGEMSParameters(int32_t treatmentNumber, const CParam* genParam);
    ~CGEMSParameters() override;
    CGEMSParameters(const CGEMSParameters&) = delete;
    CGEMSParameters& operator=(const CGEMSParameters&) = delete;

    // Base fields, then the parameters as a nested object record (the null record when there
    // are none), stored by their own class in the newest form. Loading replaces the parameters
    // held before; a record that is no parameters object is refused.
    void Serialize(CVersionArchive& ar) override;
    // With a clone of the parameters.
    CGEMSParameters* Clone() const override;
    // The parameters' own dump with the line prefix; the base lines only without parameters.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    std::unique_ptr<CParam> m_genParam;
};
