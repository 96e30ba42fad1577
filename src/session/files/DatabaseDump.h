#pragma once
// The text dump of a running treatment's tables for inspection: at every period change of any
// treatment, "@prevdb.txt" in the temporary directory is deleted, "@db.txt" becomes
// "@prevdb.txt", and a new "@db.txt" takes the dump (a file that cannot be created is passed
// over). All treatments of the session share the two files.
//
// In a turn of the event loop the dumps' bytes wait for the turn's end: each period change
// still deletes, renames and creates the files as above, while what is written into them is
// held in memory (the file renamed to "@prevdb.txt" keeps its held bytes), and at the turn's
// end the two files open then get theirs. A dump that a later period change of the same turn
// deletes never reaches the disk. After the turn the two files are byte for byte what a dump
// written at once at each period change leaves; only while a turn runs (or after a crash in
// one) may a file still be empty. Outside a turn, or without a loop, every dump is written at
// once.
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

    std::unique_ptr<CLoopTarget> m_target;  // names this object in the job at the turn's end
    bool m_arranged = false;                // that job waits
    std::string m_directory;                // of the files below
    // The files whose bytes wait: the one now named "@db.txt" and the one now "@prevdb.txt".
    std::unique_ptr<CStdioFile> m_current;
    std::unique_ptr<CStdioFile> m_previous;
};
