// Opening the treatment that the command line names: a stored document (its version number
// first, then the game's record "CGame", whose body is the treatment) or a treatment in the
// text form. The application holds it as a treatment document of its own, titled with the
// file's name; without windows, the last step of start-up runs its Start Treatment.

#include "app/SrvrApp.h"

#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "session/game/Game.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/TreatmentStorage.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace {
// The newest version of a stored document.
constexpr int32_t kDocumentVersion = 46;

// True when the file begins as a stored document: with its version number, a little-endian
// int32 whose high bytes are zero for every version there is (a newer one is refused when it is
// read). A text holds no NUL byte.
bool IsStoredDocument(const std::string& path)
{
    CFileStream file(path, CFileStream::modeRead);
    char bytes[4] = {1, 1, 1, 1};
    const size_t count = file.Read(bytes, sizeof bytes);
    return std::string(bytes, count).find('\0') != std::string::npos;
}
}  // namespace

const CGameParam* CSrvrApp::GetOpenTreatment() const
{
    return m_openTreatment ? &m_openTreatment->GetGame()->GetParam() : nullptr;
}

bool CSrvrApp::StartOpenTreatment()
{
    // A start whose program was stopped with the break key (a decided quit does so once its
    // grace has passed) leaves its files to the loop's first turn, where the quit that broke it
    // off drops them as the turn of a broken job, and a session that goes on (after the
    // experimenter's break) writes them.
    return RunStartUpTreatment(
        [this] { return m_openTreatment && m_openTreatment->StartTreatment(); });
}

bool CSrvrApp::OpenTreatmentFile(const std::string& path)
{
    try {
        std::unique_ptr<CGameParam> treatment;
        if (IsStoredDocument(path)) {
            CFileStream file(path, CFileStream::modeRead);
            CVersionArchive ar(&file, CArchive::load, kDocumentVersion);
            std::unique_ptr<EEXObject> record = LoadTreatmentObjectAs<EEXObject>(ar);
            if (auto* game = dynamic_cast<CGame*>(record.get()))
                treatment = std::make_unique<CGameParam>(game->GetParam());
            else if (auto* param = dynamic_cast<CGameParam*>(record.get()))
                treatment = std::make_unique<CGameParam>(*param);
            if (!treatment)
                throw CArchiveException(CArchiveException::badSchema, "no treatment");
        } else {
            EEXImportFile file(path);
            treatment = std::make_unique<CGameParam>();
            // A text that cannot be read has shown its error with its line.
            if (!treatment->ImportText(file))
                return false;
        }
        auto document = std::make_unique<CServerDoc>(&m_documents);
        document->OnNewDocument();
        document->GetTreatment() = *treatment;
        document->SetTitle(std::filesystem::path(path).filename().string());
        m_openTreatment = std::move(document);
        return true;
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kTreatmentNotOpenedMessage, path.c_str(), e.what()));
        return false;
    }
}
