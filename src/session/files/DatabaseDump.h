#pragma once
// The text dump of a running treatment's tables for inspection: at every period change of any
// treatment, "@prevdb.txt" in the temporary directory is deleted, "@db.txt" becomes
// "@prevdb.txt", and a new "@db.txt" takes the dump (a file that cannot be created is passed
// over). All treatments of the session share the two files.
//
// In a turn of the event loop the dumps' bytes wait for the turn's end, and the files are
// deleted, renamed and created at most twice a turn: the first two period changes of a turn
// delete, rename and create the files as above, while what is written into them is held in
// memory (the file renamed to "@prevdb.txt" keeps its held bytes); each later one drops the
// held bytes of the file that holds the dump before the last one (still empty on the disk) and
// writes its dump into that file, so that the two files trade their names, which are set right
// at the turn's end (through a third name, kSwapFileName, when they traded them an odd number of
// times). Then the two files get their held bytes. A dump that a later period change of the
// same turn drops never reaches the disk. After the turn the two files are byte for byte what a
// dump written at once at each period change leaves; only while a turn runs (or after a crash
// in one) may a file still be empty or the two have traded names. Outside a turn, or without a
// loop, every dump is written at once. A dump that the disk refuses leaves no part of itself
// (no cut line): the file is cut back to where its bytes began.
//
// Loop thread only.

#include <functional>
#include <memory>
#include <string>

class CEventLoop;
class CLoopTarget;
class CStdioFile;

class CDatabaseDump {
public:
    static constexpr const char* kDumpFileName = "@db.txt";
    static constexpr const char* kPreviousDumpFileName = "@prevdb.txt";
    // The name a file takes for a moment at the turn's end while the two trade names.
    static constexpr const char* kSwapFileName = "@swapdb.txt";

    // loop: the loop whose turns the bytes wait for (null: each dump is written at once); it
    // must outlive this object.
    explicit CDatabaseDump(CEventLoop* loop);
    // What waits is written.
    ~CDatabaseDump();
    CDatabaseDump(const CDatabaseDump&) = delete;
    CDatabaseDump& operator=(const CDatabaseDump&) = delete;

    // The dump of a period change in directory: write puts its text into the new "@db.txt".
    // A file error while it is written ends that dump quietly.
    void Replace(const std::string& directory, const std::function<void(CStdioFile&)>& write);
    // The bytes that wait are written now (the turn's end, or the session's).
    void WritePending();

private:
    // Writes what the file holds back and closes it (quietly); the file is gone after it.
    static void Finish(std::unique_ptr<CStdioFile>& file);
    // In a turn: the write of what waits is arranged for its end (once) and the result is
    // true; otherwise false.
    bool ArrangeWrite();
    // In a turn in which both files were made: the dump goes into the file of the dump before
    // the last one, and the two files trade their roles (and, at the turn's end, their names).
    void ReplaceHeld(const std::function<void(CStdioFile&)>& write);
    // The files take the names of their roles again (the turn's end).
    void RestoreNames();

    std::unique_ptr<CLoopTarget> m_target;  // names this object in the job at the turn's end
    bool m_arranged = false;                // that job waits
    std::string m_directory;                // of the files below
    // The files whose bytes wait: the one of the last dump ("@db.txt" at the turn's end) and
    // the one of the dump before it ("@prevdb.txt").
    std::unique_ptr<CStdioFile> m_current;
    std::unique_ptr<CStdioFile> m_previous;
    // The two files traded names an odd number of times: m_current is named "@prevdb.txt" and
    // m_previous "@db.txt" on the disk.
    bool m_traded = false;
};
