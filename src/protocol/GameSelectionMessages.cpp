/*
 * Carries a subject's client into a treatment: one message stores plain fields, the other owns a
 * whole parameters object and nests it as an object record. Both put the base fields first, in the
 * record and in the text dump, and keep the treatment number in the base field.
 */
#include "protocol/GameSelectionMessages.h"

#include "core/text/TextUtil.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/EventFields.h"
#include "treatment/params/Params.h"

VX_IMPLEMENT_CLASS(CGEMSSelectGame, CGameEvent)
VX_IMPLEMENT_CLASS(CGEMSParameters, CGameEvent)

// CGEMSSelectGame

CGEMSSelectGame::CGEMSSelectGame(std::string gameName, int32_t roleID, int32_t clearHistory,
                                 int32_t treatmentNumber)
    : m_gameName(std::move(gameName)), m_roleID(roleID), m_clearHistory(clearHistory)
{
    // The parameter hides the member of the same name, hence the explicit this.
    this->treatmentNumber = treatmentNumber;
}

void CGEMSSelectGame::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    SerializeField(ar, m_gameName);
    SerializeField(ar, m_roleID);
    SerializeField(ar, m_clearHistory);
}

void CGEMSSelectGame::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    const std::string l = MakeLinePrefix(prefix);
    file.WriteString(l + "m_gameName\t" + m_gameName + "\n");
    file.WriteString(l + StrFormat("m_roleID\t%d\n", m_roleID));
    file.WriteString(l + "m_clearHistory\t" + YesNoText(m_clearHistory != 0) + "\n");
    file.WriteString(l + StrFormat("m_treatmentNumber\t%d\n", treatmentNumber));
}

// CGEMSParameters

CGEMSParameters::CGEMSParameters() = default;

CGEMSParameters::CGEMSParameters(int32_t treatmentNumber, const CParam* genParam)
    : m_genParam(CloneAs(genParam))
{
    this->treatmentNumber = treatmentNumber;
}

CGEMSParameters::~CGEMSParameters() = default;

void CGEMSParameters::Serialize(CVersionArchive& ar)
{
    CGameEvent::Serialize(ar);
    if (ar.IsStoring()) {
        StoreObject(ar, m_genParam.get());
        return;
    }
    m_genParam.reset();
    // The old parameters are already gone here, so a read that throws leaves the message without
    // any.
    m_genParam = LoadObjectAs<CParam>(ar);
}

CGEMSParameters* CGEMSParameters::Clone() const
{
    auto copy = std::make_unique<CGEMSParameters>(treatmentNumber, m_genParam.get());
    // The constructor has cloned the parameters but given time, target, owner and sender their
    // defaults; this brings over the original's values. m_arrivalMs stays -1, since CopyFrom
    // leaves it out.
    copy->CopyFrom(*this);
    return copy.release();
}

void CGEMSParameters::WriteText(CStdioFile& file, const std::string& prefix) const
{
    CGameEvent::WriteText(file, prefix);
    if (m_genParam)
        m_genParam->Dump(file, MakeLinePrefix(prefix));
}
