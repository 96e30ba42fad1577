#pragma once
// The error types that the persistence layer and the file helpers raise.

#include <stdexcept>
#include <string>

// Error of an archive. The cause numbers are the ones stored documents and callers rely on;
// the text (for example "unreadable version") travels in m_strFileName.
class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause, std::string fileName = {});

    int m_cause;
    std::string m_strFileName;
};

// Invalid argument (index out of range, negative size, unknown class name). Carries no text.
class CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException();
};

// Error of a file or of another byte stream (open, read, write, flush).
class CFileException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        accessDenied = 5,
        diskFull = 13,
        endOfFile = 14
    };

    CFileException(int cause, std::string fileName, int osError = 0);

    int m_cause;
    std::string m_strFileName;
    int m_lOsError;
};
