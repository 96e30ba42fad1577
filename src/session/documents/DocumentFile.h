#pragma once
// The stored form of a treatment or questionnaire document (a version-46 archive) written to
// its file whole or not at all (platform/WholeFile.h): the documents' Save and the backup copy
// of a started document, which a restore reads. The file on the disk is at every instant the
// earlier one (or none) or the whole new one, and the new one is on the disk, under its name,
// before the call returns.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVersionArchive;

// store fills the archive (in memory: StoreDocumentBytes, then WriteDocumentBytes). Throws what
// store throws, or CFileException naming path when the file could not be written; the file of
// that name is then as it was.
void WriteDocumentFile(const std::string& path, const std::function<void(CVersionArchive&)>& store);

// The bytes WriteDocumentFile writes, in memory: a backup copy made when a document starts and
// written to its file later (again and again while the disk refuses it). Throws what store
// throws.
std::vector<uint8_t> StoreDocumentBytes(const std::function<void(CVersionArchive&)>& store);

// Writes the bytes as the file at path, whole or not at all, as WriteDocumentFile does. Throws
// CFileException naming path when the file could not be written; the file of that name is then
// as it was (or, when only the sync of its folder failed, the new file, which a crash of the
// computer may take back).
void WriteDocumentBytes(const std::string& path, const std::vector<uint8_t>& bytes);
