#include "session/documents/DocumentFile.h"

#include "core/objects/VersionArchive.h"
#include "platform/WholeFile.h"

void WriteDocumentFile(const std::string& path, const std::function<void(CVersionArchive&)>& store)
{
    CWholeFile file;
    file.Create(path, CStdioFile::typeBinary);
    CVersionArchive ar(&file.GetStream(), CArchive::store, CVersionArchive::kCurrentVersion);
    store(ar);
    ar.Close();
    file.Close();
}
