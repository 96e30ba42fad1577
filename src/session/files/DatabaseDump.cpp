// The text dump of a running treatment's tables, its bytes held to the end of the turn.

#include "session/files/DatabaseDump.h"

#include "core/files/FileHelpers.h"
#include "platform/EventLoop.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

CDatabaseDump::CDatabaseDump(CEventLoop* loop)
    : m_target(loop ? std::make_unique<CLoopTarget>(*loop) : nullptr)
{
}

CDatabaseDump::~CDatabaseDump() { WritePending(); }

void CDatabaseDump::Finish(std::unique_ptr<CStdioFile>& file)
{
    if (!file)
        return;
    try {
        file->GetStream().ReleaseWrites();
        file->Close();
    } catch (const CFileException&) {
        // The dump is for inspection only: a file that cannot be written is passed over, cut
        // back to where its bytes began (no cut line).
        file->GetStream().DropHeldWrites();
    }
    file.reset();
}

void CDatabaseDump::RestoreNames()
{
    if (!m_traded)
        return;
    m_traded = false;
    // Quietly, as every step of the dump: a name that cannot be set is passed over.
    const std::string current = JoinPath(m_directory, kDumpFileName);
    const std::string previous = JoinPath(m_directory, kPreviousDumpFileName);
    const std::string swap = JoinPath(m_directory, kSwapFileName);
    if (RenameFile(previous, swap) && RenameFile(current, previous))
        RenameFile(swap, current);
}

void CDatabaseDump::WritePending()
{
    m_arranged = false;
    RestoreNames();
    Finish(m_previous);
    Finish(m_current);
}

void CDatabaseDump::Replace(const std::string& directory,
                            const std::function<void(CStdioFile&)>& write)
{
    if (directory != m_directory)
        WritePending();
    m_directory = directory;
    // Both files were made in this turn (only then are both held): they are empty on the disk.
    if (m_current && m_previous) {
        ReplaceHeld(write);
        return;
    }
    const std::string current = JoinPath(directory, kDumpFileName);
    const std::string previous = JoinPath(directory, kPreviousDumpFileName);
    // The dump before the last one is deleted now: its bytes never go out.
    if (m_previous) {
        m_previous->GetStream().DropHeldWrites();
        Finish(m_previous);
    }
    RemoveFileQuietly(previous);
    const bool renamed = RenameFile(current, previous);
    if (renamed)
        m_previous = std::move(m_current);  // the open file has the new name
    else
        Finish(m_current);  // stays "@db.txt" with its bytes until the new one replaces it
    std::unique_ptr<CStdioFile> file;
    try {
        file = std::make_unique<CStdioFile>(
            current, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::shareExclusive);
        // Held also when it goes out at once: a dump that fails leaves no part of itself.
        const bool hold = ArrangeWrite();
        file->GetStream().HoldWrites();
        write(*file);
        if (hold) {
            m_current = std::move(file);
        } else {
            file->GetStream().ReleaseWrites();
            file->Close();
        }
    } catch (const CFileException&) {
        // Passed over, as a file that cannot be written at the turn's end.
        if (file)
            file->GetStream().DropHeldWrites();
    }
}

void CDatabaseDump::ReplaceHeld(const std::function<void(CStdioFile&)>& write)
{
    // What the plain path deletes here is the file of the dump before the last one, and what
    // it creates is an empty file: the first one's held bytes give way to the new dump.
    CFileStream& stream = m_previous->GetStream();
    stream.DropHeldWrites();
    stream.HoldWrites();
    std::swap(m_current, m_previous);
    m_traded = !m_traded;
    try {
        write(*m_current);
    } catch (const CFileException&) {
        // Ends the dump, as a file error while a new file is written.
    }
}

bool CDatabaseDump::ArrangeWrite()
{
    if (!m_target || m_arranged)
        return m_arranged;
    CEventLoop& loop = m_target->GetEventLoop();
    m_arranged = loop.DeferToTurnEnd(
        loop.BindToTarget(m_target->GetTargetId(), [this](CLoopTarget&) { WritePending(); }));
    return m_arranged;
}
