/*
 * Stores a document into memory first and only then writes the bytes to disk, so a failure while
 * storing never touches the file.
 */
#include "session/documents/DocumentFile.h"

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/WholeFile.h"

void WriteDocumentFile(const std::string& path, const std::function<void(CVersionArchive&)>& store)
{
    WriteDocumentBytes(path, StoreDocumentBytes(store));
}

std::vector<uint8_t> StoreDocumentBytes(const std::function<void(CVersionArchive&)>& store)
{
    CMemoryStream bytes;
    CVersionArchive ar(&bytes, CArchive::store, CVersionArchive::kCurrentVersion);
    store(ar);
    // Closed before the bytes are taken, so that nothing is left in the archive's buffer.
    ar.Close();
    return std::move(bytes.Data());
}

void WriteDocumentBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    CWholeFile file;
    try {
        file.Create(path, CStdioFile::typeBinary);
        if (!bytes.empty())
            file.Write(bytes.data(), bytes.size());
        file.Close();
    } catch (CFileException& e) {
        // A write names the temporary file: the failure is the file's.
        e.m_strFileName = file.ShownPath(e.m_strFileName);
        // Rethrows the same exception object, now carrying the corrected name.
        throw;
    }
}
