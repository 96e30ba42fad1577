// The command line of the server: options in order, each with its value, then the documents.

#include "app/CommandLineReader.h"

#include "app/CommandLine.h"
#include "app/SrvrApp.h"

#include "core/files/FileHelpers.h"
#include "core/messages/Message.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"

namespace {
// Options that take no value: the token after them is read as the next option or document.
bool TakesNoValue(const std::string& name) { return name == "ASKSESSIONNAME"; }
}  // namespace

// Options are recognised only at the front. The first word that is neither an option nor the value
// of one ends the loop, and all words after it are documents, even those with a slash: "/CHANNEL 3
// a.vxt /DIR x" sets the channel and queues a.vxt, /DIR and x.
EStartUpResult CCommandLineReader::ReadCommandLine(const std::vector<std::string>& arguments)
{
    size_t next = 0;
    while (next < arguments.size() && IsOptionToken(arguments[next])) {
        const std::string name = GetOptionName(arguments[next++]);
        std::string value;
        // A missing value is not refused here but left empty, and each option judges it: /CHANNEL
        // fails for lack of digits, /SESSIONPREFIX adds nothing.
        if (!TakesNoValue(name) && next < arguments.size() && !IsOptionToken(arguments[next]))
            value = arguments[next++];
        bool ends = false;
        if (!CarryOutOption(name, value, ends))
            return ends ? startUpEndsProcess : startUpFailed;
    }
    // Every further argument is a document to open, not to start.
    for (; next < arguments.size(); ++next) {
        // Only a message: the document is still queued below and reading goes on.
        if (!m_settings.treatmentFile.empty())
            ShowStartUpMessage(StrFormat(kTrailingDocumentMessage, arguments[next].c_str()));
        // Opened by the document manager once the treatment documents exist.
        m_settings.documentsToOpen.push_back(arguments[next]);
    }
    return startUpRunning;
}

bool CCommandLineReader::CarryOutOption(const std::string& name, const std::string& value,
                                        bool& ends)
{
    CSessionDirectories& d = m_settings.dirs;
    // Each directory resolved against the home directory as it is at that moment.
    auto writableDirs = [&](std::initializer_list<std::string*> targets) {
        // Stops at the first directory that fails, so one message appears even when several
        // targets share the value.
        for (std::string* target : targets)
            if (!CheckWritableDirOption(d.homeDir, value, *target, name))
                return false;
        return true;
    };

    if (name == "LANGUAGE") {
        // Unlike the other refusals, an unknown language does not stop start-up; the reading
        // continues after the message.
        if (!m_app.SetLanguageByKeyword(value))
            ShowMessage(kUnknownLanguageMessage);
        return true;
    }
    if (name == "CHANNEL") {
        int32_t channel = 0;
        if (!ReadCommandLineInteger(value, channel) || !IsChannelUsable(channel)) {
            ShowStartUpMessage(kIllegalPortMessage);
            return false;
        }
        m_settings.channel = channel;
        return true;
    }
    if (name == "DATADIR")
        return writableDirs({&d.xlsDir, &d.sbjDir, &d.vxtDir});
    if (name == "XLSDIR")
        return writableDirs({&d.xlsDir});
    if (name == "SBJDIR")
        return writableDirs({&d.sbjDir});
    if (name == "PRIVDIR")
        return writableDirs({&d.adrDir, &d.payDir});
    if (name == "ADRDIR")
        return writableDirs({&d.adrDir});
    if (name == "PAYDIR")
        return writableDirs({&d.payDir});
    if (name == "GSFDIR")
        return writableDirs({&d.gsfDir});
    if (name == "VXTDIR")
        return writableDirs({&d.vxtDir});
    if (name == "TREATMENTDIR") {
        // The directory is base and target at once, and both are passed by reference. Without the
        // copy, setting the target would change the base that the failure message prints.
        const std::string base = d.treatmentDir;
        return CheckReadableDirOption(base, value, d.treatmentDir, name);
    }
    if (name == "TEMPDIR")
        return writableDirs({&d.tempDir});
    if (name == "PELLORDIR")
        return writableDirs({&d.pellorDir});
    // The empty base keeps an earlier /HOMEDIR from counting: a second one replaces the first and
    // is not resolved below it.
    if (name == "HOMEDIR")
        return CheckWritableDirOption(std::string(), value, d.homeDir, name);
    if (name == "DIR") {
        // The home directory must change last, because the others are resolved against it. With
        // home /lab and the value x, all become /lab/x; had home moved first, they would become
        // /lab/x/x.
        if (!writableDirs({&d.pellorDir, &d.xlsDir, &d.sbjDir, &d.vxtDir, &d.treatmentDir,
                           &d.adrDir, &d.payDir, &d.gsfDir, &d.tempDir}))
            return false;
        const std::string base = d.homeDir;
        return CheckWritableDirOption(base, value, d.homeDir, name);
    }
    if (name == "TREATMENT")
        return CheckTreatmentOption(value);
    if (name == "RESTORE") {
        // Only the path is resolved here; unlike /TREATMENT, the file is not opened to see whether
        // it exists.
        if (value.empty() || !MakeAbsolutePath(d.homeDir, value, m_settings.restoreFile)) {
            ShowStartUpMessage(kMissingValueMessage + name);
            return false;
        }
        return true;
    }
    if (name == "ASKSESSIONNAME") {
        // Cancelling sets ends, which makes ReadCommandLine return startUpEndsProcess instead of
        // startUpFailed.
        ends = !AskSessionName();
        return !ends;
    }
    if (name == "SESSIONPREFIX") {
        // Works on the name as it is now, so order matters: prefixes a and then b give "ba" before
        // the name, and a prefix given before /ASKSESSIONNAME shows up in the suggested answer.
        m_settings.sessionName = value + m_settings.sessionName;
        return true;
    }
    if (name == "CHECKDISKSPACE") {
        // Tests the directories as they are at this point; a directory option that comes later on
        // the line is not covered.
        for (const std::string* directory :
             {&d.pellorDir, &d.xlsDir, &d.sbjDir, &d.vxtDir, &d.adrDir, &d.payDir, &d.gsfDir,
              &d.tempDir, &d.homeDir})
            if (!CheckDiskSpace(*directory, value))
                return false;
        return true;
    }
    if (name == "TABLEFONTSIZE") {
        int32_t size = 0;
        if (!ReadCommandLineInteger(value, size)) {
            ShowStartUpMessage(kIllegalFontSizeMessage);
            return false;
        }
        m_app.SetTableFontSize(size);
        return true;
    }
    ShowStartUpMessage(StrFormat(kUnknownOptionMessage, name.c_str()));
    return false;
}

bool CCommandLineReader::CheckTreatmentOption(const std::string& value)
{
    // Uses the treatment directory set so far, so /TREATMENTDIR has to come before /TREATMENT to
    // have an effect on it.
    const std::string path = JoinPath(m_settings.dirs.treatmentDir, value);
    CFileStream file;
    // Opening is only a probe, and just the path is kept. Directories are ruled out separately
    // because POSIX systems can open one for reading.
    if (IsDirectory(path) || !file.TryOpen(path, CFileStream::modeRead)) {
        ShowMessage(StrFormat(kTreatmentNotFoundMessage, value.c_str()));
        return false;
    }
    m_settings.treatmentFile = path;
    return true;
}

bool CCommandLineReader::AskSessionName()
{
    const std::string before = m_settings.sessionName;
    for (;;) {
        // Each round offers the name from before the prompt again, not the rejected answer. The
        // loop ends by cancelling, which leaves the settings untouched, or with a name that has
        // the date anywhere in it.
        std::string answer = before;
        if (!AskStringWithDefault(kSessionNamePrompt, answer))
            return false;
        if (answer.find(m_settings.sessionDate) != std::string::npos) {
            m_settings.sessionName = answer;
            m_settings.sessionNameAsked = true;
            return true;
        }
        ShowMessage(kSessionNameNeedsDateMessage);
    }
}

namespace {
// The resolution that both directory checks start with: false after its message.
bool ResolveDirOption(const std::string& base, const std::string& value, std::string& target,
                      const std::string& optionName)
{
    if (value.empty()) {
        ShowMessage(CCommandLineReader::kMissingValueMessage + optionName);
        return false;
    }
    std::string resolved;
    if (!MakeAbsolutePath(base, value, resolved)) {
        ShowMessage(CCommandLineReader::kIllegalDirectoryMessage + optionName);
        return false;
    }
    // Set before the callers test the directory, as their tests and messages use the resolved
    // path. An empty or unresolvable value leaves the target as it was.
    target = resolved;
    return true;
}
}  // namespace

bool CCommandLineReader::CheckWritableDirOption(const std::string& base, const std::string& value,
                                                std::string& target, const std::string& optionName)
{
    if (!ResolveDirOption(base, value, target, optionName))
        return false;
    if (!IsDirectoryWritable(target)) {
        ShowMessage(StrFormat(kNotWritableMessage, optionName.c_str()));
        return false;
    }
    return true;
}

bool CCommandLineReader::CheckReadableDirOption(const std::string& base, const std::string& value,
                                                std::string& target, const std::string& optionName)
{
    if (!ResolveDirOption(base, value, target, optionName))
        return false;
    if (!DirectoryExists(target)) {
        ShowMessage(
            StrFormat(kNotReadableMessage, optionName.c_str(), target.c_str(), base.c_str()));
        return false;
    }
    return true;
}

bool CCommandLineReader::CheckDiskSpace(const std::string& directory, const std::string& sizeText)
{
    int64_t required = 0;
    switch (ParseDiskSpaceSize(sizeText, required)) {
    case diskSpaceSizeNotANumber: ShowMessage(kDiskSizeNotANumberMessage); return false;
    case diskSpaceSizeBadUnit: ShowMessage(kDiskSizeUnitMessage); return false;
    case diskSpaceSizeValid: break;
    }
    uint64_t free = 0;
    if (!GetFreeDiskSpace(directory, free)) {
        ShowMessage(kNoDiskSpaceInfoMessage);
        return false;
    }
    // The sign is tested first because a negative size cast to unsigned would become huge. A size
    // of zero or less is thus met by any disk whose free space can be read; "800K" needs 819200
    // bytes, and exactly that many suffice.
    if (required > 0 && free < uint64_t(required)) {
        ShowMessage(kNotEnoughDiskSpaceMessage);
        return false;
    }
    return true;
}
