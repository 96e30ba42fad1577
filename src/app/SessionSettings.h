#pragma once
// What a session is started with: its ten directories, its channel, its name, and the files and
// documents that start-up takes from the command line (CCommandLineReader sets them). A restore
// takes the directories, the channel and the names of the address and payment files from the
// earlier session's info file (CSessionFileSet::ReadSessionInfo) while it reads that session's
// files.
//
// Invariants (after a successful start-up):
// - Every directory is an absolute path, an existing writable directory (treatmentDir a
//   readable one).
// - The session name never changes after the command line was read; once the session log is
//   open it is the log's name (CRunningSession::GetSessionName gives that one).
//
// The application owns the one object (CSrvrApp::GetSettings); plain data, on the
// user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

// The ten session directories, each an absolute path.
struct CSessionDirectories {
    std::string homeDir;       // base of relative directory values
    std::string xlsDir;        // session data file, time file, table backups
    std::string sbjDir;        // only checked for an earlier ".sbj" file
    std::string adrDir;        // address file, clients file, client order
    std::string payDir;        // payment files
    std::string gsfDir;        // session log
    std::string vxtDir;        // backups of started treatments and questionnaires
    std::string treatmentDir;  // where /TREATMENT looks
    std::string tempDir;       // session info file, treatments table, exit clean-up
    std::string pellorDir;     // the clients' directory

    void SetAll(const std::string& directory);
};

struct CSessionSettings {
    CSessionDirectories dirs;
    int32_t channel = 0;
    // The session's name before its log is open: the start's time stamp, with the prefix of
    // /SESSIONPREFIX, or the one /ASKSESSIONNAME asked for.
    std::string sessionName;
    // The date stamp of the start ("%02d%02d%02d"), which an asked name must contain.
    std::string sessionDate;
    bool sessionNameAsked = false;  // /ASKSESSIONNAME gave the name
    std::string adressFileName;     // adrDir/session.adr
    std::string paymentFileName;    // payDir/session.pay
    // The full name of the treatment that /TREATMENT named; empty when none.
    std::string treatmentFile;
    // The info file that /RESTORE named; empty when none. Start-up restores it.
    std::string restoreFile;
    // The documents named after the options, in order (opened, not started).
    std::vector<std::string> documentsToOpen;
};
