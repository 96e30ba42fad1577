#include "session/files/CommitMarker.h"

#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "session/files/FileRewrite.h"
#include "session/files/GameSafe.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {
constexpr const char* kMarkerSuffix = "_commit.txt";
}

bool CCommitMarker::IsStaged(const std::string& key) const
{
    for (const std::string& name : staged)
        if (name == key)
            return true;
    return false;
}

CCommitMarker::CLengths* CCommitMarker::Find(const std::string& key)
{
    return key == "log" ? &log : key == "journal" ? &journal : key == "data" ? &data : nullptr;
}

std::string CommitMarkerPath(const std::string& gsfDir, const std::string& sessionName)
{
    return JoinPath(gsfDir, sessionName + kMarkerSuffix);
}

bool WriteCommitMarker(const std::string& path, const CCommitMarker& marker, int* osError)
{
    std::string text = "turn\n";
    const std::pair<const char*, const CCommitMarker::CLengths*> lengths[] = {
        {"log", &marker.log}, {"journal", &marker.journal}, {"data", &marker.data}};
    for (const auto& [key, value] : lengths)
        text += std::string(key) + "\t" + std::to_string(value->before) + "\t" +
                std::to_string(value->after) + "\n";
    for (const std::string& key : marker.staged)
        text += "staged\t" + key + "\n";
    text += "end\n";
    // The marker that is there stays until the new one is whole: an earlier attempt of the same
    // turn may have appended to the files already, and only its marker tells a restore where
    // the turn began. The new one is written beside it and takes its name in one rename.
    const std::string staging = StagingPathOf(path);
    const int fd = OpenFileDescriptor(staging, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        if (osError)
            *osError = errno;
        return false;
    }
    bool written = WriteAllTo(fd, text.data(), text.size(), staging) && SyncDescriptor(fd, staging);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !RenamePath(staging, path)) {
        written = false;
        error = errno;
    }
    if (!written) {
        RemoveFile(staging);
        if (osError)
            *osError = error;
        return false;
    }
    // Only the folder's sync failed: the new marker names the same turn as any it replaced.
    return SyncDirectoryOf(path, osError);
}

bool ReadCommitMarker(const std::string& path, CCommitMarker& marker)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Whole only with its last line ended.
    const std::string last = "\nend\n";
    if (text.size() < last.size() || text.compare(text.size() - last.size(), last.size(), last))
        return false;
    std::istringstream in(text);
    CCommitMarker read;
    std::string line;
    if (!std::getline(in, line) || line != "turn")
        return false;
    while (std::getline(in, line)) {
        if (line == "end") {
            marker = read;
            return true;
        }
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "staged") {
            std::string name;
            if (!(fields >> name))
                return false;
            read.staged.push_back(name);
        } else if (CCommitMarker::CLengths* lengths = read.Find(key)) {
            if (!(fields >> lengths->before >> lengths->after))
                return false;
        } else {
            return false;
        }
    }
    return false;  // cut off before its end
}

namespace {
// The file's length; -1 when it is not there.
int64_t LengthOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// A reading of the log for the ends of its records only: every table passed over (as it would
// be read, with the same errors), stopped when stop says so.
class CRecordEnds final : public IGameSafeReadControl {
public:
    explicit CRecordEnds(const std::function<bool()>& stop) : m_stop(stop) {}
    bool StopReading() override { return m_stop && m_stop(); }
    bool KeepTable(const CGameEvent&, const std::string&) override { return false; }
    void PassedOver(const CGameEvent&, const std::string&, int64_t, int64_t) override {}

private:
    const std::function<bool()>& m_stop;
};
}  // namespace

bool CutBackAppendedFile(const std::string& path, int64_t length, int* osError)
{
    if (LengthOf(path) <= length)
        return true;
    const int fd = OpenFileDescriptor(path, O_WRONLY | O_CLOEXEC);
    bool cut =
        fd >= 0 && TruncateDescriptor(fd, off_t(length), path) && SyncDescriptor(fd, path, false);
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && cut) {
        cut = false;
        error = errno;
    }
    if (!cut && osError)
        *osError = error != 0 ? error : EIO;
    return cut;
}

CRestorePoint CRestorePoint::Of(const std::string& gsfDir, const std::string& xlsDir,
                                const std::string& earlierSessionName,
                                const std::function<bool()>& stop)
{
    CCommitMarker marker;
    if (!ReadCommitMarker(CommitMarkerPath(gsfDir, earlierSessionName), marker))
        return CRestorePoint();
    int64_t complete = 0;
    try {
        CRecordEnds ends(stop);
        const CGameSafeReadResult read = ReadGameSafe(
            JoinPath(gsfDir, earlierSessionName + CGameSafe::kExtension), [](CGameEvent&) {}, -1,
            &ends);
        if (read.m_end == gameSafeStopped)
            return CRestorePoint();
        complete = read.m_endOffset;
    } catch (const std::exception&) {
        complete = 0;  // no log that can be read: the turn cannot have completed
    }
    return Decide(&marker, complete,
                  LengthOf(JoinPath(gsfDir, earlierSessionName + "_scheduler.gsfs")),
                  LengthOf(JoinPath(xlsDir, earlierSessionName + ".xls")));
}

CRestorePoint CRestorePoint::Decide(const CCommitMarker* marker, int64_t completeLogLength,
                                    int64_t journalLength, int64_t dataLength)
{
    CRestorePoint point;
    if (!marker)
        return point;
    point.m_marked = true;
    point.m_marker = *marker;
    // The log is appended beside the journal and the data file: any of them may have reached its
    // length after the turn while another has not, and the turn is complete only when all have.
    point.m_leaveOut = completeLogLength < marker->log.after ||
                       (marker->journal.after >= 0 && journalLength < marker->journal.after) ||
                       (marker->data.after >= 0 && dataLength < marker->data.after);
    return point;
}

std::string CRestorePoint::RewrittenFile(const std::string& path, const std::string& key) const
{
    if (!m_marked || m_leaveOut || !m_marker.IsStaged(key))
        return path;
    const std::string staged = path + ".new";
    return PathExists(staged) ? staged : path;
}

std::string CRestorePoint::Describe() const
{
    if (!m_marked)
        return {};
    return m_leaveOut ? "The last turn of the session had not reached the disk when it stopped: "
                        "it is left out (no client was told of it)."
                      : "The last turn of the session had reached the disk when it stopped.";
}
