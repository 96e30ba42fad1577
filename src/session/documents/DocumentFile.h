#pragma once
// The stored form of a treatment or questionnaire document (a version-46 archive) written to
// its file whole or not at all (platform/WholeFile.h): the documents' Save and the backup copy
// of a started document, which a restore reads. The file on the disk is at every instant the
// earlier one (or none) or the whole new one, and the new one is on the disk, under its name,
// before the call returns.

#include <functional>
#include <string>

class CVersionArchive;

// store fills the archive. Throws what store throws, or CFileException naming path when the
// file could not be written; the file of that name is then as it was.
void WriteDocumentFile(const std::string& path, const std::function<void(CVersionArchive&)>& store);
