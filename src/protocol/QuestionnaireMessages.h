#pragma once
// The messages of a running questionnaire: the server shows a client one screen
// (CGEMSDoQuester); the client answers a question form (CGESMQuesterDone) or fills in the
// address form (CGESMAdressDone). Priority 0, never transient, nothing to replay.

#include "protocol/GameEvent.h"
#include "protocol/SubjectInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EEXStageTreeItem;

// Show a screen of the questionnaire. Server to client; no handler operation.
class CGEMSDoQuester : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSDoQuester)
public:
    CGEMSDoQuester();
    // Keeps a deep clone of the screen (none for null): changing the questionnaire afterwards
    // does not change the message.
    CGEMSDoQuester(int32_t index, const EEXStageTreeItem* screen);
    ~CGEMSDoQuester() override;
    CGEMSDoQuester(const CGEMSDoQuester&) = delete;
    CGEMSDoQuester& operator=(const CGEMSDoQuester&) = delete;

    // Base fields, int32 index, then the screen as an object record. Loading deletes the
    // screen held before.
    void Serialize(CVersionArchive& ar) override;
    // With a new clone of the screen.
    CGEMSDoQuester* Clone() const override;
    // "m_index".
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_index = 0;  // the screen's index in the questionnaire
    std::unique_ptr<EEXStageTreeItem> m_screen;
};

// A question form was answered.
class CGESMQuesterDone : public CGameEvent {
    VX_DECLARE_CLASS(CGESMQuesterDone)
public:
    CGESMQuesterDone() = default;

    // Base fields, int32 index, the form's name (archive string), the questions and the
    // answers (string lists).
    void Serialize(CVersionArchive& ar) override;
    CGESMQuesterDone* Clone() const override { return new CGESMQuesterDone(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The name and the questions name a table and its columns: bounded, without control
    // characters. The answers are bounded and keep tabs and line ends (which the answer lines
    // escape).
    void MakeSafeFromClient() override;
    // "m_index", "m_questerName", then "m_questions" and "m_answers", each followed by one
    // "\t%s\n" per entry (the first on the same line, the others on lines of their own); the
    // questions end with an empty line, and an empty answer list with a line end.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_index = 0;
    std::string m_questerName;
    std::vector<std::string> m_questions;  // the variables of the answered items
    std::vector<std::string> m_answers;    // in the same order
};

// The address form was filled in.
class CGESMAdressDone : public CGameEvent {
    VX_DECLARE_CLASS(CGESMAdressDone)
public:
    CGESMAdressDone() = default;

    // Base fields, int32 index, then the address record in place (its own fields, no record
    // header).
    void Serialize(CVersionArchive& ar) override;
    CGESMAdressDone* Clone() const override { return new CGESMAdressDone(*this); }
    void Dispatch(CGEHandler& handler) override;
    // The address texts are fields of the address and payment files: bounded, without control
    // characters.
    void MakeSafeFromClient() override;
    // One line of the line prefix, a tab and the index (no field name), then the address
    // record's dump with the line prefix.
    void WriteText(CStdioFile& file, const std::string& prefix) const override;

    int32_t m_index = 0;
    CSubjectInfo m_subjectInfo;
};
