#pragma once
// A fresh directory for the files of one test, made with mkdtemp in the test's working directory
// (the build directory) and removed with everything in it at the end of the scope.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::current_path() / "vxtest-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    // The directory, and the path of a file in it.
    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return File(name); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    void Write(const std::string& name, const std::string& content) const
    {
        WriteBytes(File(name), content);
    }
    std::string Read(const std::string& name) const { return ReadBytes(File(name)); }

    // The file's bytes, exactly as on disk.
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The names in the directory.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};
