/*
 * Takes the answer from two stat calls, which follow links, and treats a failing call as
 * "different files".
 */
#include "tools/SameFile.h"

#include <sys/stat.h>

bool IsSameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
