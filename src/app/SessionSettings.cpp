/*
 * Gives the session directories one common path.
 */
#include "app/SessionSettings.h"

void CSessionDirectories::SetAll(const std::string& directory)
{
    // A directory left out here keeps its old value.
    for (std::string* dir : {&homeDir, &xlsDir, &sbjDir, &adrDir, &payDir, &treatmentDir, &gsfDir,
                             &vxtDir, &tempDir, &pellorDir})
        *dir = directory;
}
