#pragma once
// The two messages that put a subject's client into a treatment: the selection of the treatment
// with the subject's role (CGEMSSelectGame) and the treatment's general parameters with its
// stages and screens (CGEMSParameters). Server to client; no handler operation.

#include "protocol/GameEvent.h"

#include <cstdint>
#include <string>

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
