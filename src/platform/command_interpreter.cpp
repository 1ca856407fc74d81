// The command interpreter: the DIR command with its fixed listing layout, and programs that
// are handed to the host with an argument vector, so no file name is ever read by a shell.
#include "platform/command_interpreter.h"

#include <chrono>
#include <ctime>

#include "platform/dos_names.h"

namespace dovrin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kVolumeLabel = "DOVRIN";
constexpr std::string_view kVolumeSerial = "1D0F-0C12";
constexpr std::size_t kSizeColumns = 14;  // columns 13-26 of an entry line
// The summary lines begin with eight blanks; readers of the listing stop at the first such line.
constexpr std::string_view kSummaryIndent = "        ";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (isBlank(c)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string leftAligned(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string twoDigits(int value) {
    const int digits = ((value % 100) + 100) % 100;
    return {static_cast<char>('0' + digits / 10), static_cast<char>('0' + digits % 10)};
}

// The local time of a file's modification.
std::tm localModificationTime(fs::file_time_type modified) {
#if defined(_LIBCPP_VERSION)
    // libc++'s file clock counts from the system clock's epoch, and before its release 15 it
    // has no to_sys.
    const std::chrono::system_clock::time_point system(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            modified.time_since_epoch()));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
#else
    const auto system = std::chrono::file_clock::to_sys(modified);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
#endif
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// "mm-dd-yy hh:mma": the date in columns 29-36 and the time in 38-43 of an entry line, with
// the hour on a 12-hour clock, blank-padded (12:30a is half past midnight).
std::string dateAndTime(fs::file_time_type modified) {
    const std::tm local = localModificationTime(modified);
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    std::string text = twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + "-" +
                       twoDigits(local.tm_year) + " ";
    text += rightAligned(std::to_string(hour12), 2) + ":" + twoDigits(local.tm_min);
    text += local.tm_hour < 12 ? 'a' : 'p';
    return text;
}

// One entry line: name in columns 1-8, extension in 10-12, the size right-aligned in 13-26 or
// "<DIR>" in 16-20, then date and time. A size too long for its field (over 14 digits, far
// beyond any disk) is shown as the largest that fits, so the columns never shift.
std::string entryLine(std::string_view name, std::string_view extension, bool isFolder,
                      uint64_t sizeBytes, fs::file_time_type modified) {
    std::string line = leftAligned(name, 8) + " " + leftAligned(extension, 3);
    if (isFolder) {
        line += "   <DIR>      ";
    } else {
        std::string digits = std::to_string(sizeBytes);
        if (digits.size() > kSizeColumns) {
            digits = std::string(kSizeColumns, '9');
        }
        line += rightAligned(digits, kSizeColumns);
    }
    line += "  " + dateAndTime(modified);
    line += kLineEnd;
    return line;
}

// DOS lists the entries of the mask "*.*" only: the name and extension fields both all
// wildcards.
bool matchesEverything(std::string_view mask) {
    return matchesDosMask("", mask) && matchesDosMask("ZZZZZZZZ.ZZZ", mask);
}

}  // namespace

CommandInterpreter::CommandInterpreter(Host& host, DosDrive& drive, DosFiles& files)
    : host_(host), drive_(drive), files_(files) {}

bool CommandInterpreter::runCommand(std::string_view commandLine) {
    const std::string_view line = trim(commandLine);
    const std::size_t wordEnd = line.find_first_of(" \t>");
    const std::string_view command = line.substr(0, wordEnd);
    if (command.empty()) {
        return true;  // An empty command line does nothing, as at a DOS prompt.
    }
    if (upperCase(command) == "DIR") {
        return runDirectory(wordEnd == std::string_view::npos ? std::string_view()
                                                              : line.substr(wordEnd));
    }
    return runProgram(splitWords(line));
}

bool CommandInterpreter::runDirectory(std::string_view arguments) {
    enum class Output { Standard, Replace, Append };
    Output output = Output::Standard;
    std::string_view target;
    const std::size_t redirect = arguments.find('>');
    if (redirect != std::string_view::npos) {
        target = arguments.substr(redirect + 1);
        output = Output::Replace;
        if (!target.empty() && target.front() == '>') {
            target.remove_prefix(1);
            output = Output::Append;
        }
        target = trim(target);
        arguments = arguments.substr(0, redirect);
    }
    // Switches such as "/W" change nothing here; the first other word is the path.
    std::string pathSpec;
    for (std::string& word : splitWords(arguments)) {
        if (word.front() != '/') {
            pathSpec = std::move(word);
            break;
        }
    }

    std::optional<fs::path> folder;
    std::string mask = "*.*";
    if (pathSpec.empty()) {
        folder = drive_.root();
    } else if (!hasWildcards(pathSpec)) {
        folder = drive_.resolveFolder(pathSpec);  // A folder named on its own is listed whole.
    }
    if (!folder && !pathSpec.empty()) {
        std::string_view folderPart;
        std::string_view name;
        splitFolderAndName(pathSpec, folderPart, name);
        folder = drive_.resolveFolder(folderPart);
        mask = std::string(name);
        // "DIR BOOT" lists BOOT with any extension, as DOS does.
        if (mask.find('.') == std::string::npos) {
            mask += ".*";
        }
    }

    std::string listing;
    listing += kLineEnd;
    listing += " Volume in drive C is " + std::string(kVolumeLabel) + std::string(kLineEnd);
    listing += " Volume Serial Number is " + std::string(kVolumeSerial) + std::string(kLineEnd);
    listing += " Directory of " + (folder ? drive_.dosPathOf(*folder) : pathSpec);
    listing += kLineEnd;
    listing += kLineEnd;

    int fileCount = 0;
    int folderCount = 0;
    uint64_t totalBytes = 0;
    if (folder) {
        std::error_code error;
        if (!fs::equivalent(*folder, drive_.root(), error) && matchesEverything(mask)) {
            const fs::file_time_type modified = fs::last_write_time(*folder, error);
            listing += entryLine(".", "", true, 0, modified);
            listing += entryLine("..", "", true, 0, modified);
            folderCount += 2;
        }
        for (const DosDirectoryEntry& entry :
             drive_.listHostFolder(*folder, DosDrive::EntryDetails::SizesAndTimes)) {
            if (!matchesDosMask(entry.dosName(), mask)) {
                continue;
            }
            listing += entryLine(entry.name, entry.extension, entry.isFolder, entry.sizeBytes,
                                 entry.modified);
            if (entry.isFolder) {
                ++folderCount;
            } else {
                ++fileCount;
                totalBytes += entry.sizeBytes;
            }
        }
    } else {
        host_.showMessage("DIR: path not found: " + DosDrive::tidyDosPath(pathSpec));
    }
    // The summary is written even for a missing folder, so a reader of the listing always
    // finds its end.
    std::error_code error;
    const fs::space_info space = fs::space(drive_.root(), error);
    listing += std::string(kSummaryIndent) + std::to_string(fileCount) + " file(s)" +
               rightAligned(std::to_string(totalBytes), 15) + " bytes" + std::string(kLineEnd);
    listing += std::string(kSummaryIndent) + std::to_string(folderCount) + " dir(s)" +
               rightAligned(std::to_string(error ? 0 : space.available), 16) + " bytes free" +
               std::string(kLineEnd);

    if (output == Output::Standard) {
        // The console of the PC is the host's message line, one listing line at a time.
        for (std::size_t start = 0, end; (end = listing.find(kLineEnd, start)) != std::string::npos;
             start = end + kLineEnd.size()) {
            host_.showMessage(std::string_view(listing).substr(start, end - start));
        }
        return folder.has_value();
    }
    const std::optional<fs::path> targetPath =
        target.empty() ? std::nullopt : drive_.resolve(target);
    if (!targetPath ||
        !files_.writeHostFile(*targetPath, listing,
                              output == Output::Append ? DosFiles::WriteMode::Append
                                                       : DosFiles::WriteMode::Replace)) {
        host_.showMessage("DIR: cannot write to " + DosDrive::tidyDosPath(target));
        return false;
    }
    return folder.has_value();
}

bool CommandInterpreter::runProgram(const std::vector<std::string>& words) {
    const std::string& program = words.front();
    std::optional<fs::path> hostPath = drive_.resolveFile(program);
    if (!hostPath) {
        // Like DOS, a program name without an extension finds NAME.COM or NAME.EXE.
        std::string_view folderPart;
        std::string_view name;
        splitFolderAndName(program, folderPart, name);
        if (name.find('.') == std::string_view::npos) {
            for (const char* extension : {".COM", ".EXE"}) {
                hostPath = drive_.resolveFile(program + extension);
                if (hostPath) {
                    break;
                }
            }
        }
    }
    if (!hostPath) {
        host_.showMessage("Bad command or file name: " + program);
        return false;
    }

    ProgramRequest request;
    request.dosName = drive_.dosNameOfHostFile(*hostPath);
    request.hostPath = *hostPath;
    request.arguments = words;
    request.arguments.front() = hostPath->string();
    request.workingFolder = drive_.root();
    return host_.runProgram(request) == ProgramOutcome::Ran;
}

}  // namespace dovrin
