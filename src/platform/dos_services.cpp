// Drive C: over one host folder: path resolution through 8.3 names, folder listings, wildcard
// deletion and the files that scripts and the shell open by handle.
#include "platform/dos_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// openat2 is Linux's own; elsewhere (WebAssembly's file system among them) the way beneath the
// root is always taken one component at a time.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define DOVRIN_HAVE_OPENAT2 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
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

// `path` below `root`, as path.lexically_relative(root) gives it; without its arithmetic when
// the path is the root, a separator and names that are neither "." nor "..", as the paths
// that names resolve to are.
fs::path belowRoot(const fs::path& path, const fs::path& root) {
    const std::string& text = path.native();
    const std::string& base = root.native();
    if (!base.empty() && base.back() != '/' && text.size() > base.size() + 1 &&
        text.compare(0, base.size(), base) == 0 && text[base.size()] == '/') {
        const std::string_view rest = std::string_view(text).substr(base.size() + 1);
        bool plain = true;
        for (std::size_t start = 0; plain && start <= rest.size();) {
            const std::size_t end = std::min(rest.find('/', start), rest.size());
            const std::string_view name = rest.substr(start, end - start);
            plain = !name.empty() && name != "." && name != "..";
            start = end + 1;
        }
        if (plain) {
            return fs::path(rest);
        }
    }
    return path.lexically_relative(root);
}

// Reads or writes the whole count unless the file ends or fails; EINTR is retried.
std::size_t transferAt(int descriptor, uint8_t* readInto, const uint8_t* writeFrom,
                       std::size_t count, int64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t moved =
            readInto != nullptr
                ? ::pread(descriptor, readInto + done, count - done, offset + int64_t(done))
                : ::pwrite(descriptor, writeFrom + done, count - done, offset + int64_t(done));
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            break;
        }
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

// Reads up to count bytes of a regular file: a read that comes back short has met the file's
// end, which saves the read that would say so. EINTR is retried.
std::size_t readRegularFileAt(int descriptor, uint8_t* into, std::size_t count, int64_t offset) {
    for (;;) {
        const ssize_t moved = ::pread(descriptor, into, count, offset);
        if (moved >= 0 || errno != EINTR) {
            return moved > 0 ? static_cast<std::size_t>(moved) : 0;
        }
    }
}

std::array<int64_t, 6> folderStamp(const struct stat& status) {
    return {static_cast<int64_t>(status.st_dev),
            static_cast<int64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
            static_cast<int64_t>(status.st_nlink)};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

}  // namespace

// An open file holds its descriptor, so whatever happens to its name afterwards, reads and
// writes reach the file that was opened.
struct DosServices::OpenFile {
    enum class Kind { Text, Binary };

    Kind kind = Kind::Text;
    int descriptor = -1;
    int64_t nextOffset = 0;  // binary files: 0-based offset of the next byte read or written
    // Text files are read ahead in blocks, up to textLimit bytes; textCut tells that more
    // followed.
    std::vector<char> readAhead;
    std::size_t readAheadStart = 0;
    uint64_t textRead = 0;
    uint64_t textLimit = UINT64_MAX;
    bool textCut = false;

    OpenFile(Kind fileKind, int fileDescriptor) : kind(fileKind), descriptor(fileDescriptor) {}
    ~OpenFile() { ::close(descriptor); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    static constexpr int kEnd = -1;
    // The next byte of a text file without consuming it, or kEnd.
    int peek() {
        if (readAheadStart == readAhead.size()) {
            constexpr uint64_t kBlockBytes = 65536;
            // At the limit one byte more is asked for, to tell whether the text was cut.
            const uint64_t left = textLimit - textRead;
            const auto block =
                static_cast<std::size_t>(left == 0 ? 1 : std::min(kBlockBytes, left));
            readAhead.resize(block);
            ssize_t got;
            do {
                got = ::read(descriptor, readAhead.data(), block);
            } while (got < 0 && errno == EINTR);
            readAhead.resize(got > 0 && left > 0 ? static_cast<std::size_t>(got) : 0);
            readAheadStart = 0;
            textCut = textCut || (got > 0 && left == 0);
            textRead += readAhead.size();
            if (readAhead.empty()) {
                return kEnd;
            }
        }
        return static_cast<unsigned char>(readAhead[readAheadStart]);
    }
    void bump() { ++readAheadStart; }
    bool atTextEnd() {
        const int c = peek();
        return c == kEnd || c == kTextEndMarker;
    }
};

namespace {

enum class TextSeparators { LineEnd, LineEndOrComma };

// Reads text up to the next separator, which is consumed and not returned; the end of the file
// or a Ctrl-Z ends it too and stays unread. Only the first `DosServices::kMaxLineLength`
// characters are kept, so the rest of an overlong line is skipped and the next read starts
// after it. Returns the character that ended the text, or OpenFile::kEnd for the end.
template <typename File>
int readText(File& file, TextSeparators separators, std::string& text) {
    for (;;) {
        const int c = file.peek();
        if (c == File::kEnd || c == kTextEndMarker) {
            return File::kEnd;
        }
        file.bump();
        if (c == '\n' || (c == ',' && separators == TextSeparators::LineEndOrComma)) {
            return c;
        }
        if (text.size() < DosServices::kMaxLineLength) {
            text += static_cast<char>(c);
        }
    }
}

}  // namespace

DosServices::DosServices(Host& host, std::filesystem::path root)
    : host_(host), root_(std::move(root)) {
    std::error_code error;
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(root_, error), error);
    if (error) {
        canonicalRoot_ = fs::absolute(root_, error).lexically_normal();
    }
    rootDescriptor_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

DosServices::~DosServices() {
    closeAllFiles();
    if (rootDescriptor_ >= 0) {
        ::close(rootDescriptor_);
    }
}

std::string DosServices::tidyDosPath(std::string_view dosPath) {
    std::string tidy;
    for (char c : dosPath) {
        if (!(isSeparator(c) && !tidy.empty() && isSeparator(tidy.back()))) {
            tidy += c;
        }
    }
    return tidy;
}

namespace {

// Opens `relative` (no "..", no leading separator) below the folder `base` one component at a
// time, refusing every symbolic link: the way beneath the root on kernels without openat2.
int openByComponents(int base, const fs::path& relative, int flags) {
    std::vector<std::string> parts;
    for (const fs::path& part : relative) {
        if (part != "." && !part.empty()) {
            parts.push_back(part.string());
        }
    }
    if (parts.empty()) {
        return ::openat(base, ".", flags & ~(O_CREAT | O_TRUNC));
    }
    Descriptor folder(::dup(base));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Descriptor next(::openat(folder.get(), parts[i].c_str(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            return -1;
        }
        folder.reset(next.release());
    }
    return ::openat(folder.get(), parts.back().c_str(), flags | O_NOFOLLOW, 0666);
}

}  // namespace

int DosServices::openBeneath(const fs::path& hostPath, int flags, RequireKind kind,
                             struct stat* opened) const {
    if (fileOpenHook_) {
        fileOpenHook_(hostPath);
    }
    return openUnderRoot(hostPath, flags, kind, opened);
}

int DosServices::openUnderRoot(const fs::path& hostPath, int flags, RequireKind kind,
                               struct stat* opened) const {
    if (rootDescriptor_ < 0) {
        rootDescriptor_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootDescriptor_ < 0) {
            return -1;
        }
    }
    const fs::path relative = belowRoot(hostPath, root_);
    if (relative.empty() || *relative.begin() == "..") {
        return -1;
    }
    // The kind is looked at before the file is opened for reading or writing, since opening a
    // device can have effects of its own.
    if (kind != RequireKind::Any && kind != RequireKind::ListedFile && !(flags & O_PATH) &&
        !hasKind(hostPath, kind)) {
        return -1;
    }
    // openat2 refuses every flag but these few beside O_PATH.
    flags |= O_CLOEXEC | ((flags & O_PATH) ? 0 : O_NOCTTY | O_NONBLOCK);
#if defined(DOVRIN_HAVE_OPENAT2)
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? 0666 : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int descriptor = static_cast<int>(
        ::syscall(SYS_openat2, rootDescriptor_, relative.c_str(), &how, sizeof how));
    if (descriptor < 0 && (errno == ENOSYS || errno == EPERM)) {
        descriptor = openByComponents(rootDescriptor_, relative, flags);
    }
#else
    const int descriptor = openByComponents(rootDescriptor_, relative, flags);
#endif
    if (descriptor < 0) {
        return -1;
    }
    Descriptor guard(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 ||
        ((kind == RequireKind::RegularFile || kind == RequireKind::ListedFile) &&
         !S_ISREG(status.st_mode)) ||
        (kind == RequireKind::Folder && !S_ISDIR(status.st_mode))) {
        return -1;
    }
    if (opened != nullptr) {
        *opened = status;
    }
    // O_NONBLOCK only kept a FIFO's open from waiting; files and folders ignore it.
    if (!(flags & O_PATH) && kind == RequireKind::Any) {
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    return guard.release();
}

bool DosServices::hasKind(const fs::path& hostPath, RequireKind kind) const {
    struct stat status {};
    Descriptor found(openUnderRoot(hostPath, O_PATH, RequireKind::Any, &status));
    if (found.get() < 0) {
        return errno == ENOENT;  // a file still to be created has no kind yet
    }
    return kind == RequireKind::Folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

void DosServices::forgetListingOf(const fs::path& hostPath) const {
    listings_.erase(hostPath.parent_path().string());
}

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

std::vector<DosDirectoryEntry> DosServices::readHostFolder(int folderDescriptor,
                                                           const fs::path& folder,
                                                           EntryDetails details) const {
    std::vector<DosDirectoryEntry> entries;
    std::vector<std::string> hostNames;
    DIR* stream = ::fdopendir(folderDescriptor);
    if (stream == nullptr) {
        ::close(folderDescriptor);
        return entries;
    }
    while (const dirent* found = ::readdir(stream)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        if (::fstatat(folderDescriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const fs::path hostPath = folder / name;
        const bool isLink = S_ISLNK(status.st_mode);
        if (isLink) {
            // A link counts for what it leads to, and only when that lies on the drive.
            Descriptor target(openUnderRoot(hostPath, O_PATH, RequireKind::Any));
            if (target.get() < 0 || ::fstat(target.get(), &status) != 0) {
                continue;
            }
        }
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            continue;
        }
        DosDirectoryEntry entry;
        entry.isLink = isLink;
        entry.isFolder = S_ISDIR(status.st_mode);
        if (details == EntryDetails::SizesAndTimes) {
            entry.sizeBytes = entry.isFolder ? 0 : static_cast<uint64_t>(status.st_size);
            std::error_code error;
            entry.modified = fs::last_write_time(hostPath, error);
        }
        entry.hostPath = hostPath;
        hostNames.push_back(name);
        entries.push_back(std::move(entry));
    }
    ::closedir(stream);
    // The aliases this folder showed before stay with their files as long as they are there.
    EarlierAliases& aliases = aliasesGiven_[folder.string()];
    const std::vector<std::string> dosNames = assignDosNames(hostNames, aliases);
    aliases.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        splitDosName(dosNames[i], entries[i].name, entries[i].extension);
        if (dosNames[i] != upperCase(hostNames[i])) {
            aliases.emplace(hostNames[i], dosNames[i]);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::tie(a.name, a.extension) < std::tie(b.name, b.extension);
    });
    return entries;
}

std::vector<DosDirectoryEntry> DosServices::listHostFolder(const fs::path& folder,
                                                           EntryDetails details) const {
    if (details == EntryDetails::NamesOnly) {
        const CachedListing* listing = cachedListing(folder, Freshness::CachedIsFine);
        return listing ? listing->entries : std::vector<DosDirectoryEntry>();
    }
    const int descriptor = openUnderRoot(folder, O_RDONLY | O_DIRECTORY, RequireKind::Folder);
    if (descriptor < 0) {
        return {};
    }
    return readHostFolder(descriptor, folder, details);
}

const DosServices::CachedListing* DosServices::cachedListing(const fs::path& folder,
                                                             Freshness freshness) const {
    if (freshness == Freshness::CachedIsFine) {
        if (const CachedListing* listing = unchangedListing(folder)) {
            return listing;
        }
    }
    const int descriptor = openUnderRoot(folder, O_RDONLY | O_DIRECTORY, RequireKind::Folder);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        listings_.erase(folder.string());
        return nullptr;
    }
    const std::array<int64_t, 6> stamp = folderStamp(status);
    CachedListing& listing = listings_[folder.string()];
    if (freshness == Freshness::CachedIsFine && listing.stamp == stamp &&
        !listing.entries.empty()) {
        ::close(descriptor);
        return &listing;
    }
    listing = CachedListing{};
    listing.stamp = stamp;
    listing.relativePath = belowRoot(folder, root_).string();
    listing.entries = readHostFolder(descriptor, folder, EntryDetails::NamesOnly);
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const std::string hostName = listing.entries[i].hostPath.filename().string();
        listing.byDosName.emplace(listing.entries[i].dosName(), i);
        listing.byHostName.emplace(hostName, i);
        listing.byUpperHostName.emplace(upperCase(hostName), i);
    }
    return &listing;
}

const DosServices::CachedListing* DosServices::unchangedListing(const fs::path& folder) const {
    const auto found = listings_.find(folder.native());
    if (found == listings_.end() || found->second.entries.empty() || rootDescriptor_ < 0) {
        return nullptr;
    }
    // The folder was opened beneath the root when it was listed, by the path below the root
    // that the listing keeps; a path that now names a folder with the same device, inode,
    // size, times and links names that same folder, as it was then. A link at the end of the
    // path has a stamp of its own, and is opened afresh.
    const std::string& relative = found->second.relativePath;
    struct stat status {};
    if (::fstatat(rootDescriptor_, relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode) || folderStamp(status) != found->second.stamp) {
        return nullptr;
    }
    return &found->second;
}

void DosServices::forgetListingUnlessListed(const fs::path& hostPath) const {
    // A file that the folder's listing holds is written in place: the folder keeps its names.
    const auto found = listings_.find(hostPath.parent_path().string());
    if (found != listings_.end()) {
        const auto entry = found->second.byHostName.find(hostPath.filename().string());
        if (entry != found->second.byHostName.end() &&
            !found->second.entries[entry->second].isFolder &&
            !found->second.entries[entry->second].isLink) {
            return;
        }
    }
    forgetListingOf(hostPath);
}

std::optional<std::string> DosServices::findHostName(const fs::path& folder,
                                                     std::string_view component) const {
    const DosDirectoryEntry* entry = findEntry(folder, component);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->hostPath.filename().string();
}

const DosDirectoryEntry* DosServices::findEntry(const fs::path& folder,
                                                std::string_view component) const {
    std::string wanted = upperCase(component);
    if (wanted.size() > 1 && wanted.back() == '.') {
        wanted.pop_back();  // "BOOT." is DOS's way of writing BOOT without an extension.
    }
    // A name that a cached listing lacks may have been created since: look again once.
    for (Freshness freshness : {Freshness::CachedIsFine, Freshness::ReadAgain}) {
        const CachedListing* listing = cachedListing(folder, freshness);
        if (listing == nullptr) {
            return nullptr;
        }
        const std::string componentText(component);
        for (const auto* map : {&listing->byDosName, &listing->byHostName}) {
            const auto found = map->find(map == &listing->byDosName ? wanted : componentText);
            if (found != map->end()) {
                return &listing->entries[found->second];
            }
        }
        const auto found = listing->byUpperHostName.find(upperCase(component));
        if (found != listing->byUpperHostName.end()) {
            return &listing->entries[found->second];
        }
    }
    return nullptr;
}

std::optional<fs::path> DosServices::resolve(std::string_view dosPath) const {
    const std::optional<Resolved> resolved = resolveWithKind(dosPath);
    if (!resolved) {
        return std::nullopt;
    }
    return resolved->path;
}

std::optional<DosServices::Resolved> DosServices::resolveWithKind(std::string_view dosPath) const {
    if (dosPath.empty()) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string>> components = splitDosPath(dosPath);
    if (!components) {
        return std::nullopt;
    }
    // The host names below the root; ".." pops one and may never pop the root itself. The
    // folder reached is the root with those names.
    std::vector<std::string> hostNames;
    fs::path folder = root_;
    // While every name so far was an entry of its folder's listing and no link, the folder
    // reached lies beneath the root, and the entries of its listing say what they are.
    bool throughListedEntries = true;
    ResolvedKind kind = ResolvedKind::Unknown;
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
            folder = root_;
            for (const std::string& name : hostNames) {
                folder /= name;
            }
            continue;
        }
        const DosDirectoryEntry* entry = findEntry(folder, component);
        const bool listed = throughListedEntries && entry != nullptr && !entry->isLink;
        std::optional<std::string> hostName;
        if (entry != nullptr) {
            hostName = entry->hostPath.filename().string();
        } else {
            // Only the last component may be missing: it is the file about to be created.
            if (!isLast || component.find_first_not_of('.') == std::string::npos) {
                return std::nullopt;
            }
            hostName = component;
            if (hostName->back() == '.') {
                hostName->pop_back();  // "NEW." creates NEW, as in DOS.
            }
        }
        fs::path next = folder / *hostName;
        if (!isLast && !(listed ? entry->isFolder : isFolder(next))) {
            return std::nullopt;
        }
        if (!listed && !staysInside(next)) {
            return std::nullopt;
        }
        throughListedEntries = listed;
        kind = !listed           ? ResolvedKind::Unknown
               : entry->isFolder ? ResolvedKind::Folder
                                 : ResolvedKind::File;
        hostNames.push_back(*hostName);
        folder = std::move(next);
    }
    return Resolved{std::move(folder), hostNames.empty() ? ResolvedKind::Unknown : kind};
}

std::string DosServices::hostPathForMessage(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolve(dosPath);
    return hostPath ? hostPath->string() : tidyDosPath(dosPath);
}

std::optional<fs::path> DosServices::resolveFolder(std::string_view dosFolder) const {
    const std::optional<Resolved> folder = resolveWithKind(dosFolder.empty() ? "." : dosFolder);
    if (!folder ||
        !(folder->kind == ResolvedKind::Unknown ? isFolder(folder->path)
                                                : folder->kind == ResolvedKind::Folder)) {
        return std::nullopt;
    }
    return folder->path;
}

std::string DosServices::dosNameOf(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolveFile(dosPath);
    return hostPath ? dosNameOfHostFile(*hostPath) : std::string();
}

std::string DosServices::dosNameOfHostFile(const fs::path& hostPath) const {
    const CachedListing* listing = cachedListing(hostPath.parent_path(), Freshness::CachedIsFine);
    if (listing == nullptr) {
        return {};
    }
    const auto found = listing->byHostName.find(hostPath.filename().string());
    return found == listing->byHostName.end() ? std::string()
                                              : listing->entries[found->second].dosName();
}

std::optional<fs::path> DosServices::resolveFile(std::string_view dosPath) const {
    return fileOf(resolveWithKind(dosPath));
}

std::optional<fs::path> DosServices::fileOf(const std::optional<Resolved>& resolved) {
    if (!resolved ||
        !(resolved->kind == ResolvedKind::Unknown ? isRegularFile(resolved->path)
                                                  : resolved->kind == ResolvedKind::File)) {
        return std::nullopt;
    }
    return resolved->path;
}

DosServices::RequireKind DosServices::requiredKindOf(const Resolved& resolved) {
    return resolved.kind == ResolvedKind::File ? RequireKind::ListedFile : RequireKind::RegularFile;
}

std::string DosServices::dosPathOf(const fs::path& hostFolder) const {
    std::string dosPath = currentPath();
    fs::path folder = root_;
    bool first = true;
    for (const fs::path& part : hostFolder.lexically_relative(root_)) {
        if (part == ".") {
            continue;
        }
        std::string name = dosNameOfHostFile(folder / part);
        if (name.empty()) {
            name = upperCase(part.string());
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

int DosServices::deleteFiles(std::string_view pattern, std::vector<std::string>* leftBehind) {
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
    std::vector<DosDirectoryEntry> doomed;
    if (const CachedListing* listing = cachedListing(*folder, Freshness::ReadAgain)) {
        if (hasWildcards(mask)) {
            for (const DosDirectoryEntry& entry : listing->entries) {
                if (!entry.isFolder && matchesDosMask(entry.dosName(), mask)) {
                    doomed.push_back(entry);
                }
            }
        } else if (const std::optional<std::string> hostName = findHostName(*folder, mask)) {
            listing = cachedListing(*folder, Freshness::CachedIsFine);
            const auto found = listing ? listing->byHostName.find(*hostName)
                                       : decltype(listing->byHostName.end()){};
            if (listing && found != listing->byHostName.end() &&
                !listing->entries[found->second].isFolder) {
                doomed.push_back(listing->entries[found->second]);
            }
        }
    }
    forgetListingOf(*folder / ".");
    // The names are removed through a handle of their folder, so a folder on the way that is
    // swapped for a link meanwhile sends no deletion elsewhere; a link itself is removed, never
    // what it leads to.
    Descriptor folderDescriptor(
        doomed.empty() ? -1 : openBeneath(*folder, O_RDONLY | O_DIRECTORY, RequireKind::Folder));
    int deleted = 0;
    for (const DosDirectoryEntry& entry : doomed) {
        if (folderDescriptor.get() >= 0 &&
            ::unlinkat(folderDescriptor.get(), entry.hostPath.filename().c_str(), 0) == 0) {
            ++deleted;
        } else if (leftBehind != nullptr && errno != ENOENT) {
            leftBehind->push_back(entry.dosName());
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
    const int descriptor = openBeneath(*host, O_RDONLY, RequireKind::RegularFile);
    if (descriptor < 0) {
        return 0;
    }
    files_[static_cast<std::size_t>(handle)] =
        std::make_unique<OpenFile>(OpenFile::Kind::Text, descriptor);
    return handle;
}

std::string DosServices::readLine(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Text) {
        return {};
    }
    std::string line;
    readText(*file, TextSeparators::LineEnd, line);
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
    return file->atTextEnd();
}

void DosServices::limitText(int handle, uint64_t bytes) {
    if (OpenFile* file = openFile(handle)) {
        file->textLimit = bytes;
    }
}

bool DosServices::textWasCut(int handle) {
    OpenFile* file = openFile(handle);
    return file != nullptr && file->textCut;
}

std::string DosServices::readItem(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Text) {
        return {};
    }
    while (file->peek() == ' ' || file->peek() == '\t') {
        file->bump();
    }
    std::string item;
    if (readText(*file, TextSeparators::LineEndOrComma, item) == '\n' && !item.empty() &&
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
    // A missing file is created; a read-only one can still be read, and writes to it fail.
    forgetListingOf(*host);
    // A file with other hard links is only read, so that writes cannot reach them.
    const int access = hasOtherLinks(*host) ? O_RDONLY : O_RDWR | O_CREAT;
    int descriptor = openBeneath(*host, access, RequireKind::RegularFile);
    if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
        descriptor = openBeneath(*host, O_RDONLY, RequireKind::RegularFile);
    }
    if (descriptor < 0) {
        return 0;
    }
    files_[static_cast<std::size_t>(handle)] =
        std::make_unique<OpenFile>(OpenFile::Kind::Binary, descriptor);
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
    const std::size_t got = transferAt(file->descriptor, buffer, nullptr, count, file->nextOffset);
    file->nextOffset += static_cast<int64_t>(got);
    return got;
}

std::size_t DosServices::writeBytes(int handle, std::size_t count, const uint8_t* buffer) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary || buffer == nullptr || count == 0) {
        return 0;
    }
    const std::size_t written =
        transferAt(file->descriptor, nullptr, buffer, count, file->nextOffset);
    file->nextOffset += static_cast<int64_t>(written);
    return written;
}

void DosServices::seekFile(int handle, int64_t position) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return;
    }
    // Byte 1 is the first byte; positions before it are taken as byte 1.
    file->nextOffset = std::max<int64_t>(position, 1) - 1;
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
    struct stat status {};
    return ::fstat(file->descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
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
    const std::optional<Resolved> file = resolveWithKind(path);
    const std::optional<fs::path> host = fileOf(file);
    if (!host) {
        return std::nullopt;
    }
    struct stat status {};
    Descriptor descriptor(openBeneath(*host, O_RDONLY, requiredKindOf(*file), &status));
    if (descriptor.get() < 0 || static_cast<uint64_t>(status.st_size) > kMaxWholeFileBytes) {
        return std::nullopt;
    }
    // The file may grow while it is read; no more than the limit is taken. The first read
    // asks for one byte more than the file held, so that a file that stayed as it was is read
    // in one call.
    std::vector<uint8_t> bytes;
    constexpr std::size_t kChunkBytes = 65536;
    std::size_t chunk = static_cast<std::size_t>(status.st_size) + 1;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + chunk);
        const std::size_t got = readRegularFileAt(descriptor.get(), bytes.data() + had, chunk,
                                                  static_cast<int64_t>(had));
        bytes.resize(had + got);
        if (got < chunk) {
            break;
        }
        chunk = kChunkBytes;
        if (bytes.size() > kMaxWholeFileBytes) {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<uint64_t> DosServices::fileSize(std::string_view path) const {
    const std::optional<fs::path> host = resolveFile(path);
    if (!host) {
        return std::nullopt;
    }
    struct stat status {};
    Descriptor descriptor(openUnderRoot(*host, O_PATH, RequireKind::RegularFile, &status));
    if (descriptor.get() < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(status.st_size);
}

bool DosServices::hasOtherLinks(const fs::path& hostPath) const {
    struct stat status {};
    const Descriptor file(openUnderRoot(hostPath, O_PATH, RequireKind::RegularFile, &status));
    return file.get() >= 0 && status.st_nlink > 1;
}

bool DosServices::detachHardLink(const fs::path& hostPath, WriteMode mode) {
    Descriptor folder(
        openUnderRoot(hostPath.parent_path(), O_PATH | O_DIRECTORY, RequireKind::Folder));
    Descriptor old(openBeneath(hostPath, O_RDONLY, RequireKind::RegularFile));
    struct stat status {};
    if (folder.get() < 0 || old.get() < 0 || ::fstat(old.get(), &status) != 0) {
        return false;
    }
    std::string freshName;
    Descriptor fresh(-1);
    for (int attempt = 0; attempt < 100 && fresh.get() < 0; ++attempt) {
        freshName = ".dovrin-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fresh.reset(::openat(folder.get(), freshName.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             status.st_mode & 07777));
        if (fresh.get() < 0 && errno != EEXIST) {
            return false;
        }
    }
    // What is appended to needs the old content first; what is replaced does not.
    bool copied = fresh.get() >= 0;
    for (char block[65536]; copied && mode == WriteMode::Append;) {
        const ssize_t got = ::read(old.get(), block, sizeof block);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = ::write(fresh.get(), block, static_cast<std::size_t>(got)) == got;
    }
    if (!copied || ::close(fresh.release()) != 0 ||
        ::renameat(folder.get(), freshName.c_str(), folder.get(), hostPath.filename().c_str()) !=
            0) {
        ::unlinkat(folder.get(), freshName.c_str(), 0);
        return false;
    }
    if (!hardLinkMessageShown_) {
        hardLinkMessageShown_ = true;
        host_.showMessage("dovrin: " + hostPath.string() +
                          " has other hard links; it is replaced through a new file, so that "
                          "the other names keep their content (said once)");
    }
    return true;
}

bool DosServices::writeHostFile(const fs::path& hostPath, std::string_view bytes, WriteMode mode,
                                RequireKind kind) {
    forgetListingUnlessListed(hostPath);
    // A file to replace is written over in place and cut to its new length afterwards, rather
    // than emptied when it is opened: emptying a file and filling it again makes some file
    // systems write it through to the disk at once, which costs a raise far more than its
    // pixels do. Opening it so changes nothing yet, so the links are counted on the file
    // opened, and a file with other names is put aside and opened again.
    const int flags = O_WRONLY | O_CREAT | (mode == WriteMode::Append ? O_APPEND : 0);
    struct stat before {};
    Descriptor descriptor(openBeneath(hostPath, flags, kind, &before));
    if (descriptor.get() >= 0 && before.st_nlink > 1) {
        descriptor.reset(-1);
        if (!detachHardLink(hostPath, mode)) {
            return false;
        }
        descriptor.reset(openBeneath(hostPath, flags, RequireKind::RegularFile, &before));
    }
    if (descriptor.get() < 0) {
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t moved = ::write(descriptor.get(), data + written, bytes.size() - written);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(moved);
    }
    // Cutting is needed only when the file was longer than its new content.
    if (mode == WriteMode::Replace && before.st_size > static_cast<off_t>(bytes.size()) &&
        ::ftruncate(descriptor.get(), static_cast<off_t>(bytes.size())) != 0) {
        return false;
    }
    return ::close(descriptor.release()) == 0;
}

bool DosServices::writeWholeFile(std::string_view path, const std::vector<uint8_t>& bytes) {
    const std::optional<Resolved> host = resolveWithKind(path);
    if (!host) {
        return false;
    }
    return writeHostFile(
        host->path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        WriteMode::Replace, requiredKindOf(*host));
}

}  // namespace dovrin
