/*
 * Builds the what() text of archive and file errors from the same values that the exception
 * objects then keep as fields.
 */
#include "platform/Exceptions.h"

#include <cstring>

namespace {
// Cause 7 with "unreadable version" gives "archive error 7: unreadable version"; an empty text
// leaves just the number.
std::string ArchiveWhat(int cause, const std::string& text)
{
    std::string what = "archive error " + std::to_string(cause);
    if (!text.empty())
        what += ": " + text;
    return what;
}

std::string FileWhat(int cause, const std::string& name, int osError)
{
    std::string what = "file error " + std::to_string(cause);
    if (!name.empty())
        what += " on \"" + name + "\"";
    // With 0 nothing is added, since strerror(0) would describe a success.
    if (osError != 0)
        what += std::string(": ") + std::strerror(osError);
    return what;
}
}  // namespace

// The base is initialized first, so the text is built from fileName before the move takes its
// contents.
CArchiveException::CArchiveException(int cause, std::string fileName)
    : std::runtime_error(ArchiveWhat(cause, fileName)),
      m_cause(cause),
      m_strFileName(std::move(fileName))
{
}

CInvalidArgException::CInvalidArgException() : std::invalid_argument("invalid argument") {}

CFileException::CFileException(int cause, std::string fileName, int osError)
    : std::runtime_error(FileWhat(cause, fileName, osError)),
      m_cause(cause),
      m_strFileName(std::move(fileName)),
      m_lOsError(osError)
{
}
