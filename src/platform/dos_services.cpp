// Drive C: over one host folder: path resolution through 8.3 names, folder listings, wildcard
// deletion and the files that scripts and the shell open by handle.
#include "platform/dos_services.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"

namespace dovrin {

namespace fs = std::filesystem;

namespace {

// DOS text files may end in a Ctrl-Z; nothing after it is text.
constexpr int kTextEndMarker = 0x1A;
constexpr int kMaxSymbolicLinkHops = 40;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Characters that no DOS path component may hold.
bool isForbiddenInPath(char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("\"*?<>|:").find(c) != std::string_view::npos;
}

// The components of a DOS path on drive C:, without the drive; empty components (doubled
// backslashes) are dropped. Empty when the path names another drive or holds a character that
// DOS forbids.
std::optional<std::vector<std::string>> splitDosPath(std::string_view dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        if (dosPath[0] != 'C' && dosPath[0] != 'c') {
            return std::nullopt;
        }
        dosPath.remove_prefix(2);
    }
    std::vector<std::string> components;
    std::string component;
    for (char c : dosPath) {
        if (isSeparator(c)) {
            if (!component.empty()) {
                components.push_back(std::move(component));
                component.clear();
            }
        } else if (isForbiddenInPath(c)) {
            return std::nullopt;
        } else {
            component += c;
        }
    }
    if (!component.empty()) {
        components.push_back(std::move(component));
    }
    return components;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Whether `path` is `prefix` or lies below it; both are canonical.
bool isUnder(const fs::path& path, const fs::path& prefix) {
    auto pathPart = path.begin();
    for (auto prefixPart = prefix.begin(); prefixPart != prefix.end(); ++prefixPart, ++pathPart) {
        if (prefixPart->empty() && std::next(prefixPart) == prefix.end()) {
            return true;  // A trailing separator in the prefix.
        }
        if (pathPart == path.end() || *pathPart != *prefixPart) {
            return false;
        }
    }
    return true;
}

enum class TextSeparators { LineEnd, LineEndOrComma };

// Reads text up to the next separator, which is consumed and not returned; the end of the file
// or a Ctrl-Z ends it too and stays unread. Only the first `DosServices::kMaxLineLength`
// characters are kept, so the rest of an overlong line is skipped and the next read starts
// after it. Returns the character that ended the text, or end-of-file for the end of the text.
int readText(std::streambuf& buffer, TextSeparators separators, std::string& text) {
    for (;;) {
        const int c = buffer.sgetc();
        if (c == std::char_traits<char>::eof() || c == kTextEndMarker) {
            return std::char_traits<char>::eof();
        }
        buffer.sbumpc();
        if (c == '\n' || (c == ',' && separators == TextSeparators::LineEndOrComma)) {
            return c;
        }
        if (text.size() < DosServices::kMaxLineLength) {
            text += static_cast<char>(c);
        }
    }
}

}  // namespace

struct DosServices::OpenFile {
    enum class Kind { Text, Binary };

    // The stream is moved only when the next transfer does not continue where the last one
    // of the same direction ended: many small writes in a row then cost no seek at all.
    enum class Transfer { None, Read, Write };

    Kind kind = Kind::Text;
    std::fstream stream;
    fs::path hostPath;
    int64_t nextOffset = 0;  // binary files: 0-based offset of the next byte read or written
    Transfer lastTransfer = Transfer::None;
};

DosServices::DosServices(Host& host, std::filesystem::path root)
    : host_(host), root_(std::move(root)) {
    std::error_code error;
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(root_, error), error);
    if (error) {
        canonicalRoot_ = fs::absolute(root_, error).lexically_normal();
    }
}

DosServices::~DosServices() = default;

std::string DosServices::currentDrive() const {
    return "C:";
}

std::string DosServices::currentPath() const {
    return "C:\\";
}

bool DosServices::staysInside(const fs::path& hostPath) const {
    fs::path path = hostPath;
    for (int hop = 0; hop < kMaxSymbolicLinkHops; ++hop) {
        std::error_code error;
        const fs::path canonical = fs::weakly_canonical(path, error);
        if (error || !isUnder(canonical, canonicalRoot_)) {
            return false;
        }
        // weakly_canonical keeps a dangling link as it is; where it points decides where a
        // file created through it would land.
        if (!fs::is_symlink(fs::symlink_status(canonical, error))) {
            return true;
        }
        const fs::path target = fs::read_symlink(canonical, error);
        if (error) {
            return false;
        }
        path = target.is_absolute() ? target : canonical.parent_path() / target;
    }
    return false;
}

std::vector<DosDirectoryEntry> DosServices::listHostFolder(const fs::path& folder,
                                                           EntryDetails details) const {
    std::vector<DosDirectoryEntry> entries;
    std::vector<std::string> hostNames;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& hostPath = it->path();
        std::error_code statusError;
        const bool isLink = it->is_symlink(statusError);
        const fs::file_status status = fs::status(hostPath, statusError);
        if (statusError || !(fs::is_regular_file(status) || fs::is_directory(status))) {
            continue;
        }
        if (isLink && !staysInside(hostPath)) {
            continue;
        }
        DosDirectoryEntry entry;
        entry.isFolder = fs::is_directory(status);
        if (details == EntryDetails::SizesAndTimes) {
            entry.sizeBytes = entry.isFolder ? 0 : fs::file_size(hostPath, statusError);
            if (statusError) {
                entry.sizeBytes = 0;
            }
            entry.modified = fs::last_write_time(hostPath, statusError);
        }
        entry.hostPath = hostPath;
        hostNames.push_back(hostPath.filename().string());
        entries.push_back(std::move(entry));
    }
    const std::vector<std::string> dosNames = assignDosNames(hostNames);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        splitDosName(dosNames[i], entries[i].name, entries[i].extension);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::tie(a.name, a.extension) < std::tie(b.name, b.extension);
    });
    return entries;
}

std::optional<std::string> DosServices::findHostName(const fs::path& folder,
                                                     std::string_view component) const {
    const std::vector<DosDirectoryEntry> entries = listHostFolder(folder, EntryDetails::NamesOnly);
    std::string wanted = upperCase(component);
    if (wanted.size() > 1 && wanted.back() == '.') {
        wanted.pop_back();  // "BOOT." is DOS's way of writing BOOT without an extension.
    }
    for (const DosDirectoryEntry& entry : entries) {
        if (entry.dosName() == wanted) {
            return entry.hostPath.filename().string();
        }
    }
    for (const DosDirectoryEntry& entry : entries) {
        if (entry.hostPath.filename().string() == component) {
            return std::string(component);
        }
    }
    for (const DosDirectoryEntry& entry : entries) {
        if (equalsIgnoringCase(entry.hostPath.filename().string(), component)) {
            return entry.hostPath.filename().string();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> DosServices::resolve(std::string_view dosPath) const {
    if (dosPath.empty()) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string>> components = splitDosPath(dosPath);
    if (!components) {
        return std::nullopt;
    }
    // The host names below the root; ".." pops one and may never pop the root itself.
    std::vector<std::string> hostNames;
    for (std::size_t i = 0; i < components->size(); ++i) {
        const std::string& component = (*components)[i];
        const bool isLast = i + 1 == components->size();
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (hostNames.empty()) {
                return std::nullopt;
            }
            hostNames.pop_back();
            continue;
        }
        fs::path folder = root_;
        for (const std::string& name : hostNames) {
            folder /= name;
        }
        std::optional<std::string> hostName = findHostName(folder, component);
        if (!hostName) {
            // Only the last component may be missing: it is the file about to be created.
            if (!isLast || component.find_first_not_of('.') == std::string::npos) {
                return std::nullopt;
            }
            hostName = component;
            if (hostName->back() == '.') {
                hostName->pop_back();  // "NEW." creates NEW, as in DOS.
            }
        }
        const fs::path next = folder / *hostName;
        if (!isLast && !isFolder(next)) {
            return std::nullopt;
        }
        if (!staysInside(next)) {
            return std::nullopt;
        }
        hostNames.push_back(*hostName);
    }
    fs::path result = root_;
    for (const std::string& name : hostNames) {
        result /= name;
    }
    return result;
}

std::string DosServices::hostPathForMessage(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolve(dosPath);
    return hostPath ? hostPath->string() : std::string(dosPath);
}

std::optional<fs::path> DosServices::resolveFolder(std::string_view dosFolder) const {
    const std::optional<fs::path> folder = resolve(dosFolder.empty() ? "." : dosFolder);
    if (!folder || !isFolder(*folder)) {
        return std::nullopt;
    }
    return folder;
}

std::string DosServices::dosNameOf(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolveFile(dosPath);
    return hostPath ? dosNameOfHostFile(*hostPath) : std::string();
}

std::string DosServices::dosNameOfHostFile(const fs::path& hostPath) const {
    for (const DosDirectoryEntry& entry :
         listHostFolder(hostPath.parent_path(), EntryDetails::NamesOnly)) {
        if (entry.hostPath == hostPath) {
            return entry.dosName();
        }
    }
    return {};
}

std::optional<fs::path> DosServices::resolveFile(std::string_view dosPath) const {
    std::optional<fs::path> file = resolve(dosPath);
    if (!file || !isRegularFile(*file)) {
        return std::nullopt;
    }
    return file;
}

std::string DosServices::dosPathOf(const fs::path& hostFolder) const {
    std::string dosPath = currentPath();
    fs::path folder = root_;
    bool first = true;
    for (const fs::path& part : hostFolder.lexically_relative(root_)) {
        if (part == ".") {
            continue;
        }
        std::string name = upperCase(part.string());
        for (const DosDirectoryEntry& entry : listHostFolder(folder, EntryDetails::NamesOnly)) {
            if (entry.hostPath.filename() == part) {
                name = entry.dosName();
                break;
            }
        }
        if (!first) {
            dosPath += '\\';
        }
        dosPath += name;
        first = false;
        folder /= part;
    }
    return dosPath;
}

std::vector<DosDirectoryEntry> DosServices::listFolder(std::string_view dosFolder) const {
    const std::optional<fs::path> folder = resolveFolder(dosFolder);
    if (!folder) {
        return {};
    }
    return listHostFolder(*folder, EntryDetails::SizesAndTimes);
}

bool DosServices::folderExists(std::string_view path) const {
    const std::optional<fs::path> host = resolve(path);
    return host && isFolder(*host);
}

bool DosServices::fileExists(std::string_view path) const {
    return resolveFile(path).has_value();
}

int DosServices::deleteFiles(std::string_view pattern) {
    std::string_view folderPart;
    std::string_view mask;
    splitFolderAndName(pattern, folderPart, mask);
    if (mask.empty() || hasWildcards(folderPart)) {
        return 0;
    }
    const std::optional<fs::path> folder = resolveFolder(folderPart);
    if (!folder) {
        return 0;
    }
    std::vector<fs::path> doomed;
    if (hasWildcards(mask)) {
        for (const DosDirectoryEntry& entry : listHostFolder(*folder, EntryDetails::NamesOnly)) {
            if (!entry.isFolder && matchesDosMask(entry.dosName(), mask)) {
                doomed.push_back(entry.hostPath);
            }
        }
    } else if (const std::optional<std::string> hostName = findHostName(*folder, mask)) {
        if (isRegularFile(*folder / *hostName)) {
            doomed.push_back(*folder / *hostName);
        }
    }
    int deleted = 0;
    for (const fs::path& path : doomed) {
        std::error_code error;
        if (fs::remove(path, error)) {
            ++deleted;
        }
    }
    return deleted;
}

DosServices::OpenFile* DosServices::openFile(int handle) {
    if (handle < 1 || handle > kMaxOpenFiles) {
        return nullptr;
    }
    return files_[static_cast<std::size_t>(handle)].get();
}

int DosServices::freeHandle() const {
    for (int handle = 1; handle <= kMaxOpenFiles; ++handle) {
        if (!files_[static_cast<std::size_t>(handle)]) {
            return handle;
        }
    }
    return 0;
}

int DosServices::openInputFile(std::string_view path) {
    const int handle = freeHandle();
    const std::optional<fs::path> host = resolveFile(path);
    if (handle == 0 || !host) {
        return 0;
    }
    auto file = std::make_unique<OpenFile>();
    file->kind = OpenFile::Kind::Text;
    file->hostPath = *host;
    file->stream.open(*host, std::ios::in | std::ios::binary);
    if (!file->stream.is_open()) {
        return 0;
    }
    files_[static_cast<std::size_t>(handle)] = std::move(file);
    return handle;
}

std::string DosServices::readLine(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Text) {
        return {};
    }
    std::string line;
    readText(*file->stream.rdbuf(), TextSeparators::LineEnd, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool DosServices::atEndOfFile(int handle) {
    OpenFile* file = openFile(handle);
    if (!file) {
        return true;
    }
    if (file->kind == OpenFile::Kind::Binary) {
        return file->nextOffset >= fileLength(handle);
    }
    const int c = file->stream.rdbuf()->sgetc();
    return c == std::char_traits<char>::eof() || c == kTextEndMarker;
}

std::string DosServices::readItem(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Text) {
        return {};
    }
    std::streambuf* buffer = file->stream.rdbuf();
    while (buffer->sgetc() == ' ' || buffer->sgetc() == '\t') {
        buffer->sbumpc();
    }
    std::string item;
    if (readText(*buffer, TextSeparators::LineEndOrComma, item) == '\n' && !item.empty() &&
        item.back() == '\r') {
        item.pop_back();
    }
    return item;
}

int DosServices::openBinaryFile(std::string_view path) {
    const int handle = freeHandle();
    const std::optional<fs::path> host = resolve(path);
    if (handle == 0 || !host) {
        return 0;
    }
    if (!pathExists(*host)) {
        std::ofstream create(*host, std::ios::binary);
        if (!create) {
            return 0;
        }
    }
    if (!isRegularFile(*host)) {
        return 0;
    }
    auto file = std::make_unique<OpenFile>();
    file->kind = OpenFile::Kind::Binary;
    file->hostPath = *host;
    file->stream.open(*host, std::ios::in | std::ios::out | std::ios::binary);
    if (!file->stream.is_open()) {
        // A read-only file can still be read; writes to it then fail.
        file->stream.open(*host, std::ios::in | std::ios::binary);
        if (!file->stream.is_open()) {
            return 0;
        }
    }
    files_[static_cast<std::size_t>(handle)] = std::move(file);
    return handle;
}

std::size_t DosServices::readBytes(int handle, std::size_t count, uint8_t* buffer) {
    OpenFile* file = openFile(handle);
    if (buffer == nullptr || count == 0) {
        return 0;
    }
    // Bytes past the end of the file read as zeros.
    std::memset(buffer, 0, count);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return 0;
    }
    file->stream.clear();
    if (file->lastTransfer != OpenFile::Transfer::Read) {
        file->stream.seekg(file->nextOffset);
        file->lastTransfer = OpenFile::Transfer::Read;
    }
    file->stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(file->stream.gcount(), 0));
    file->stream.clear();
    file->nextOffset += static_cast<int64_t>(got);
    return got;
}

std::size_t DosServices::writeBytes(int handle, std::size_t count, const uint8_t* buffer) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary || buffer == nullptr || count == 0) {
        return 0;
    }
    file->stream.clear();
    if (file->lastTransfer != OpenFile::Transfer::Write) {
        file->stream.seekp(file->nextOffset);
        file->lastTransfer = OpenFile::Transfer::Write;
    }
    file->stream.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(count));
    if (!file->stream) {
        file->stream.clear();
        file->lastTransfer = OpenFile::Transfer::None;
        return 0;
    }
    file->nextOffset += static_cast<int64_t>(count);
    return count;
}

void DosServices::seekFile(int handle, int64_t position) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return;
    }
    // Byte 1 is the first byte; positions before it are taken as byte 1.
    file->nextOffset = std::max<int64_t>(position, 1) - 1;
    file->lastTransfer = OpenFile::Transfer::None;
}

int64_t DosServices::filePosition(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return 0;
    }
    return file->nextOffset;
}

int64_t DosServices::fileLength(int handle) {
    OpenFile* file = openFile(handle);
    if (!file) {
        return 0;
    }
    // Pending writes go to the file first, so its size on the host is the length.
    file->stream.flush();
    file->stream.clear();
    std::error_code error;
    const uintmax_t length = fs::file_size(file->hostPath, error);
    return error ? 0 : static_cast<int64_t>(length);
}

void DosServices::closeFile(int handle) {
    if (handle >= 1 && handle <= kMaxOpenFiles) {
        files_[static_cast<std::size_t>(handle)].reset();
    }
}

void DosServices::closeAllFiles() {
    for (auto& file : files_) {
        file.reset();
    }
}

std::optional<std::vector<uint8_t>> DosServices::readWholeFile(std::string_view path) {
    const std::optional<fs::path> host = resolveFile(path);
    if (!host) {
        return std::nullopt;
    }
    std::error_code error;
    if (fs::file_size(*host, error) > kMaxWholeFileBytes || error) {
        return std::nullopt;
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool DosServices::writeWholeFile(std::string_view path, const std::vector<uint8_t>& bytes) {
    const std::optional<fs::path> host = resolve(path);
    if (!host || (pathExists(*host) && !isRegularFile(*host))) {
        return false;
    }
    // An existing file is written over in place and cut to the new length afterwards, rather
    // than emptied first: emptying a file and filling it again makes some file systems write
    // it through to the disk at once, which costs a raise far more than its pixels do.
    std::error_code error;
    const uint64_t oldSize = pathExists(*host) ? fs::file_size(*host, error) : 0;
    std::fstream out;
    if (!error && oldSize > 0) {
        out.open(*host, std::ios::binary | std::ios::in | std::ios::out);
    }
    if (!out.is_open()) {
        // A new or empty file, or one that cannot be opened for reading as well.
        std::ofstream fresh(*host, std::ios::binary | std::ios::trunc);
        fresh.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
        fresh.close();
        return static_cast<bool>(fresh);
    }
    error.clear();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        return false;
    }
    if (oldSize > bytes.size()) {
        fs::resize_file(*host, bytes.size(), error);
    }
    return !error;
}

}  // namespace dovrin
