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
        // The dump is for inspection only: a file that cannot be written is passed over.
    }
    file.reset();
}

void CDatabaseDump::WritePending()
{
    m_arranged = false;
    Finish(m_previous);
    Finish(m_current);
}

void CDatabaseDump::Replace(const std::string& directory,
                            const std::function<void(CStdioFile&)>& write)
{
    if (directory != m_directory)
        WritePending();
    m_directory = directory;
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
    try {
        auto file = std::make_unique<CStdioFile>(
            current, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::shareExclusive);
        const bool hold = ArrangeWrite();
        if (hold)
            file->GetStream().HoldWrites();
        write(*file);
        if (hold)
            m_current = std::move(file);
        else
            file->Close();
    } catch (const CFileException&) {
        // Passed over, as a file that cannot be written at the turn's end.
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
