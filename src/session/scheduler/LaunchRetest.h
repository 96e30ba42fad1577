#pragma once
// What the last test of a waiting launch read, so that a tick tests the launch again only when
// something its conditions read may have changed since; otherwise the launch still waits, with
// the same status text, and the test (a count over all clients, say) is not run again.
//
// A launch's conditions are evaluated in the session tables only, with the launch's row of
// "treatments" as context; what they read is kept as a stamp:
// - the session table set (its structure generation, and each table's identity, structure
//   generation and column count),
// - the change version of every column whose name is a word of the texts of the conditions
//   tested (an array's element columns by their base name), in whatever table,
// - the record count of every table that such a text names or that has such a column, and of
//   every table when a text calls a function on no named table (that runs over the context's
//   table),
// - every column and the record count of "treatments" for afterstart() and afterend(), which
//   read its rows.
// The answer "wait" is kept only when every option tested up to the one that said wait
// computes nothing but a function of that: if(), when() and whenever() whose text has no word
// with "random" or "gettime" in it, afterstart(), afterend(), dropout(), and the options that
// never hold a start back. An attime() or a preselection program among them has the launch
// tested at every tick, as a launch whose test raised. The stamp errs on the safe side: a word
// in a string, or a column of the same name in a table the condition does not read, only costs
// a test more.

#include <cstdint>
#include <string>
#include <vector>

class CStatementTreatmentLaunch;
class CVarTable;
class CVarTableList;

class CLaunchRetest {
public:
    // Nothing kept: the next tick tests.
    void Forget();
    // A test begins: what the last one kept no longer holds (what was found of the launch's
    // texts stays for the answer of this one).
    void Suspend() { m_kept = false; }
    // True when the last test of this launch said wait, nothing it read has changed since and
    // the row still shows its status text (message): the test would say the same.
    bool StillWaits(const CStatementTreatmentLaunch& launch, const CVarTableList& session,
                    const std::string& message);
    // The test of launch said wait (at option answeredBy, with the status text): kept when the
    // options tested allow it (see above), otherwise forgotten.
    void KeepWait(const CStatementTreatmentLaunch& launch, int answeredBy,
                  const CVarTableList& session, const std::string& status);

private:
    // The columns of a table that the kept words name, for the table's structure and column
    // count they were found in.
    struct CTableReads {
        const CVarTable* table = nullptr;
        uint64_t generation = 0;
        int columns = -1;
        bool named = false;  // the table's name is a word, or it is read whole
        bool whole = false;
        std::vector<int> read;
    };
    // The words of the options' texts up to answeredBy; false when one of them may read more
    // than tables.
    bool Collect(const CStatementTreatmentLaunch& launch, int answeredBy);
    bool IsWord(const std::string& name) const;
    void Stamp(const CVarTableList& session, std::vector<uint64_t>& out);
    const CTableReads& ReadsOf(const CVarTableList& session, int index);

    // The launch and option the words were collected for, and whether they allow keeping.
    const CStatementTreatmentLaunch* m_launch = nullptr;
    int m_answeredBy = -1;
    bool m_collected = false;
    // The stamp and status of the last wait hold.
    bool m_kept = false;
    std::vector<std::string> m_words;  // sorted, unique
    bool m_treatmentsWhole = false;
    bool m_unnamedCall = false;  // a function call on the context's table: every record count
    std::vector<uint64_t> m_stamp;
    std::vector<uint64_t> m_scratch;
    std::string m_status;
    std::vector<CTableReads> m_tables;
};
