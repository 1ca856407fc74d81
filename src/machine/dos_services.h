// DOS as the shell uses it: drive C: mapped onto one host folder (paths, 8.3 names, listings,
// wildcard deletion), its files by handle, and a small command interpreter of our own. Each
// part lives in its own class; this one holds the three together and is what the rest of the
// shell calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/command_interpreter.h"
#include "machine/dos_drive.h"
#include "machine/dos_files.h"
#include "machine/host.h"

namespace dovrin {

class DosServices {
public:
    static constexpr int kMaxOpenFiles = DosFiles::kMaxOpenFiles;
    static constexpr std::size_t kMaxLineLength = DosFiles::kMaxLineLength;
    static constexpr uint64_t kMaxWholeFileBytes = DosFiles::kMaxWholeFileBytes;
    using FileOpenHook = DosDrive::FileOpenHook;

    // root: the host folder that is the root of drive C:. Programs run through the host, and
    // the command interpreter's messages go to it.
    DosServices(Host& host, std::filesystem::path root)
        : host_(host),
          drive_(std::move(root)),
          files_(host, drive_),
          commands_(host, drive_, files_) {}

    Host& host() const { return host_; }

    // The drive's paths and names (see DosDrive).
    std::string currentDrive() const { return drive_.currentDrive(); }
    std::string currentPath() const { return drive_.currentPath(); }
    std::optional<std::filesystem::path> resolve(std::string_view dosPath) const {
        return drive_.resolve(dosPath);
    }
    std::string hostPathForMessage(std::string_view dosPath) const {
        return drive_.hostPathForMessage(dosPath);
    }
    const std::filesystem::path& root() const { return drive_.root(); }
    void setFileOpenHook(FileOpenHook hook) { drive_.setFileOpenHook(std::move(hook)); }
    static std::string tidyDosPath(std::string_view dosPath) {
        return DosDrive::tidyDosPath(dosPath);
    }
    int deleteFiles(std::string_view pattern, std::vector<std::string>* leftBehind = nullptr) {
        return drive_.deleteFiles(pattern, leftBehind);
    }
    std::vector<DosDirectoryEntry> listFolder(std::string_view dosFolder) const {
        return drive_.listFolder(dosFolder);
    }
    std::string dosNameOf(std::string_view dosPath) const { return drive_.dosNameOf(dosPath); }
    bool folderExists(std::string_view path) const { return drive_.folderExists(path); }
    bool fileExists(std::string_view path) const { return drive_.fileExists(path); }

    // The command interpreter (see CommandInterpreter).
    bool runCommand(std::string_view commandLine) { return commands_.runCommand(commandLine); }

    // Files by handle and whole (see DosFiles).
    int openInputFile(std::string_view path) { return files_.openInputFile(path); }
    std::string readLine(int handle) { return files_.readLine(handle); }
    bool atEndOfFile(int handle) { return files_.atEndOfFile(handle); }
    void limitText(int handle, uint64_t bytes) { files_.limitText(handle, bytes); }
    bool textWasCut(int handle) { return files_.textWasCut(handle); }
    std::string readItem(int handle) { return files_.readItem(handle); }
    int openBinaryFile(std::string_view path) { return files_.openBinaryFile(path); }
    std::size_t readBytes(int handle, std::size_t count, uint8_t* buffer) {
        return files_.readBytes(handle, count, buffer);
    }
    std::size_t writeBytes(int handle, std::size_t count, const uint8_t* buffer) {
        return files_.writeBytes(handle, count, buffer);
    }
    void seekFile(int handle, int64_t position) { files_.seekFile(handle, position); }
    int64_t filePosition(int handle) { return files_.filePosition(handle); }
    int64_t fileLength(int handle) { return files_.fileLength(handle); }
    void closeFile(int handle) { files_.closeFile(handle); }
    void closeAllFiles() { files_.closeAllFiles(); }
    std::optional<std::vector<uint8_t>> readWholeFile(std::string_view path) {
        return files_.readWholeFile(path);
    }
    bool writeWholeFile(std::string_view path, const std::vector<uint8_t>& bytes) {
        return files_.writeWholeFile(path, bytes);
    }
    std::optional<uint64_t> fileSize(std::string_view path) const { return files_.fileSize(path); }

private:
    Host& host_;
    DosDrive drive_;  // declared first: the files and the interpreter use it
    DosFiles files_;
    CommandInterpreter commands_;
};

}  // namespace dovrin
