// Opening the treatment that the command line names. Until the treatment documents exist, the
// application reads the treatment itself and holds it, opened and not started: a stored
// document (its version number first, then the treatment's record) or a treatment in the text
// form. The document class takes this over when it comes.

#include "app/SrvrApp.h"

#include "core/ImportFile.h"
#include "core/Message.h"
#include "core/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "treatment/GameParam.h"
#include "treatment/TreatmentStorage.h"

#include <cstdint>
#include <exception>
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
} // namespace

bool CSrvrApp::OpenTreatmentFile(const std::string& path)
{
    try {
        std::unique_ptr<CGameParam> treatment;
        if (IsStoredDocument(path)) {
            CFileStream file(path, CFileStream::modeRead);
            CVersionArchive ar(&file, CArchive::load, kDocumentVersion);
            treatment = LoadTreatmentObjectAs<CGameParam>(ar);
            if (!treatment)
                throw CArchiveException(CArchiveException::badSchema, "no treatment");
        } else {
            EEXImportFile file(path);
            treatment = std::make_unique<CGameParam>();
            // A text that cannot be read has shown its error with its line.
            if (!treatment->ImportText(file))
                return false;
        }
        m_openTreatment = std::move(treatment);
        return true;
    } catch (const std::exception& e) {
        ShowMessage(StrFormat(kTreatmentNotOpenedMessage, path.c_str(), e.what()));
        return false;
    }
}
