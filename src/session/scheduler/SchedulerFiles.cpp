/*
 * Stamps a regular file by its stat data and looks launched files up by path, so that a changed
 * file misses and is read again.
 */
#include "session/scheduler/SchedulerFiles.h"

#include "session/clients/GOrQHandler.h"

#include <sys/stat.h>

bool GetFileStamp(const std::string& path, CFileStamp& stamp)
{
    struct stat info {};
    // Directories and missing paths fail alike and leave the caller's stamp as it was.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    // Widened before multiplying; 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return true;
}

CLaunchFileVersion::CLaunchFileVersion() = default;

// Defined here, where CGOrQHandler is complete, as the unique_ptr must delete it.
CLaunchFileVersion::~CLaunchFileVersion() = default;

std::shared_ptr<CLaunchFileVersion> CLaunchFileCache::Find(const std::string& path,
                                                           const CFileStamp& stamp,
                                                           bool needBackup) const
{
    const auto found = m_versions.find(path);
    if (found == m_versions.end() || !(found->second->stamp == stamp) ||
        (needBackup && found->second->backupName.empty()))
        return nullptr;
    return found->second;
}

void CLaunchFileCache::Put(const std::string& path, std::shared_ptr<CLaunchFileVersion> version)
{
    m_versions[path] = std::move(version);
}

void CLaunchFileCache::ForgetBackup(const std::string& backupName)
{
    // Versions are shared, so rows still holding one see its name cleared too.
    for (auto& [path, version] : m_versions)
        if (version->backupName == backupName)
            version->backupName.clear();
}
