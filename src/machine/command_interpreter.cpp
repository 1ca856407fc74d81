// The command interpreter: the DIR command with its fixed listing layout, and programs that
// are handed to the host with an argument vector, so no file name is ever read by a shell.
#include "machine/command_interpreter.h"

#include <chrono>
#include <ctime>

#include "machine/dos_names.h"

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

// Where a DIR listing goes: the console, or a file it replaces or is appended to.
struct DirectoryOutput {
    enum class Mode { Standard, Replace, Append };
    Mode mode = Mode::Standard;
    std::string_view target;
};

// Takes a redirection ("> FILE" or ">> FILE") off the end of the arguments.
DirectoryOutput takeRedirection(std::string_view& arguments) {
    DirectoryOutput output;
    const std::size_t redirect = arguments.find('>');
    if (redirect != std::string_view::npos) {
        output.target = arguments.substr(redirect + 1);
        output.mode = DirectoryOutput::Mode::Replace;
        if (!output.target.empty() && output.target.front() == '>') {
            output.target.remove_prefix(1);
            output.mode = DirectoryOutput::Mode::Append;
        }
        output.target = trim(output.target);
        arguments = arguments.substr(0, redirect);
    }
    return output;
}

// The path DIR lists: the first word that is not a switch. Switches such as "/W" change
// nothing here.
std::string pathWord(std::string_view arguments) {
    for (std::string& word : splitWords(arguments)) {
        if (word.front() != '/') {
            return std::move(word);
        }
    }
    return {};
}

// The folder DIR lists and the mask of the entries it shows; no folder when the path names
// none.
std::optional<fs::path> listedFolder(const DosDrive& drive, const std::string& pathSpec,
                                     std::string& mask) {
    mask = "*.*";
    if (pathSpec.empty()) {
        return drive.root();
    }
    if (!hasWildcards(pathSpec)) {
        // A folder named on its own is listed whole.
        if (std::optional<fs::path> folder = drive.resolveFolder(pathSpec)) {
            return folder;
        }
    }
    std::string_view folderPart;
    std::string_view name;
    splitFolderAndName(pathSpec, folderPart, name);
    mask = std::string(name);
    // "DIR BOOT" lists BOOT with any extension, as DOS does.
    if (mask.find('.') == std::string::npos) {
        mask += ".*";
    }
    return drive.resolveFolder(folderPart);
}

// The lines above the entries: the volume and the folder listed.
std::string listingHeader(const std::string& folderName) {
    std::string listing;
    listing += kLineEnd;
    listing += " Volume in drive C is " + std::string(kVolumeLabel) + std::string(kLineEnd);
    listing += " Volume Serial Number is " + std::string(kVolumeSerial) + std::string(kLineEnd);
    listing += " Directory of " + folderName;
    listing += kLineEnd;
    listing += kLineEnd;
    return listing;
}

// What the summary of a listing counts.
struct ListingCounts {
    int files = 0;
    int folders = 0;
    uint64_t totalBytes = 0;
};

// Appends the entry lines of the folder's entries that match the mask, "." and ".." first
// beneath the root, and counts them.
void appendEntries(const DosDrive& drive, const fs::path& folder, const std::string& mask,
                   std::string& listing, ListingCounts& counts) {
    std::error_code error;
    if (!fs::equivalent(folder, drive.root(), error) && matchesEverything(mask)) {
        const fs::file_time_type modified = fs::last_write_time(folder, error);
        listing += entryLine(".", "", true, 0, modified);
        listing += entryLine("..", "", true, 0, modified);
        counts.folders += 2;
    }
    for (const DosDirectoryEntry& entry :
         drive.listHostFolder(folder, DosDrive::EntryDetails::SizesAndTimes)) {
        if (!matchesDosMask(entry.dosName(), mask)) {
            continue;
        }
        listing +=
            entryLine(entry.name, entry.extension, entry.isFolder, entry.sizeBytes, entry.modified);
        if (entry.isFolder) {
            ++counts.folders;
        } else {
            ++counts.files;
            counts.totalBytes += entry.sizeBytes;
        }
    }
}

// The summary lines: the files with their bytes, the folders and the drive's free bytes.
std::string listingSummary(const DosDrive& drive, const ListingCounts& counts) {
    std::error_code error;
    const fs::space_info space = fs::space(drive.root(), error);
    return std::string(kSummaryIndent) + std::to_string(counts.files) + " file(s)" +
           rightAligned(std::to_string(counts.totalBytes), 15) + " bytes" + std::string(kLineEnd) +
           std::string(kSummaryIndent) + std::to_string(counts.folders) + " dir(s)" +
           rightAligned(std::to_string(error ? 0 : space.available), 16) + " bytes free" +
           std::string(kLineEnd);
}

// Shows the listing on the console of the PC, the host's message line, one line at a time.
void showListing(Host& host, std::string_view listing) {
    for (std::size_t start = 0, end; (end = listing.find(kLineEnd, start)) != std::string::npos;
         start = end + kLineEnd.size()) {
        host.showMessage(listing.substr(start, end - start));
    }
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
    const DirectoryOutput output = takeRedirection(arguments);
    const std::string pathSpec = pathWord(arguments);
    std::string mask;
    const std::optional<fs::path> folder = listedFolder(drive_, pathSpec, mask);

    std::string listing = listingHeader(folder ? drive_.dosPathOf(*folder) : pathSpec);
    ListingCounts counts;
    if (folder) {
        appendEntries(drive_, *folder, mask, listing, counts);
    } else {
        host_.showMessage("DIR: path not found: " + DosDrive::tidyDosPath(pathSpec));
    }
    // The summary is written even for a missing folder, so a reader of the listing always
    // finds its end.
    listing += listingSummary(drive_, counts);

    if (output.mode == DirectoryOutput::Mode::Standard) {
        showListing(host_, listing);
        return folder.has_value();
    }
    const std::optional<fs::path> targetPath =
        output.target.empty() ? std::nullopt : drive_.resolve(output.target);
    if (!targetPath || !files_.writeHostFile(*targetPath, listing,
                                             output.mode == DirectoryOutput::Mode::Append
                                                 ? DosFiles::WriteMode::Append
                                                 : DosFiles::WriteMode::Replace)) {
        host_.showMessage("DIR: cannot write to " + DosDrive::tidyDosPath(output.target));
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
