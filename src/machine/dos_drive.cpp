// Drive C: over one host folder: path resolution through 8.3 names, folder listings that are
// kept while their folder stays the same, wildcard deletion, and opening beneath the root.
#include "machine/dos_drive.h"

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
#include <utility>

#include "machine/file_descriptor.h"

namespace dovrin {

namespace fs = std::filesystem;

namespace {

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

std::array<int64_t, 6> folderStamp(const struct stat& status) {
    return {static_cast<int64_t>(status.st_dev),
            static_cast<int64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
            static_cast<int64_t>(status.st_nlink)};
}

// The host name of a path component no entry has yet: the file about to be created, which
// only the last component may be; none for the others.
std::optional<std::string> newEntryName(const std::string& component, bool isLast) {
    if (!isLast || component.find_first_not_of('.') == std::string::npos) {
        return std::nullopt;
    }
    std::string hostName = component;
    if (hostName.back() == '.') {
        hostName.pop_back();  // "NEW." creates NEW, as in DOS.
    }
    return hostName;
}

}  // namespace

DosDrive::DosDrive(std::filesystem::path root) : root_(std::move(root)) {
    std::error_code error;
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(root_, error), error);
    if (error) {
        canonicalRoot_ = fs::absolute(root_, error).lexically_normal();
    }
    rootDescriptor_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

DosDrive::~DosDrive() {
    if (rootDescriptor_ >= 0) {
        ::close(rootDescriptor_);
    }
}

std::string DosDrive::tidyDosPath(std::string_view dosPath) {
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

int DosDrive::openBeneath(const fs::path& hostPath, int flags, RequireKind kind,
                          struct stat* opened) const {
    if (fileOpenHook_) {
        fileOpenHook_(hostPath);
    }
    return openUnderRoot(hostPath, flags, kind, opened);
}

int DosDrive::openUnderRoot(const fs::path& hostPath, int flags, RequireKind kind,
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
    // The kernel answers EAGAIN when a rename anywhere on the system raced a ".." of the way
    // (a link such as parent -> ..), and asks to be asked again; a few times is plenty.
    constexpr int kOpenBeneathAttempts = 64;
    int descriptor = -1;
    for (int attempt = 0; attempt < kOpenBeneathAttempts; ++attempt) {
        descriptor = static_cast<int>(
            ::syscall(SYS_openat2, rootDescriptor_, relative.c_str(), &how, sizeof how));
        if (descriptor >= 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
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

bool DosDrive::hasKind(const fs::path& hostPath, RequireKind kind) const {
    struct stat status {};
    Descriptor found(openUnderRoot(hostPath, O_PATH, RequireKind::Any, &status));
    if (found.get() < 0) {
        return errno == ENOENT;  // a file still to be created has no kind yet
    }
    return kind == RequireKind::Folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

void DosDrive::forgetListingOf(const fs::path& hostPath) const {
    listings_.erase(hostPath.parent_path().string());
}

std::string DosDrive::currentDrive() const {
    return "C:";
}

std::string DosDrive::currentPath() const {
    return "C:\\";
}

bool DosDrive::staysInside(const fs::path& hostPath) const {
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

std::vector<DosDirectoryEntry> DosDrive::readHostFolder(int folderDescriptor,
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

std::vector<DosDirectoryEntry> DosDrive::listHostFolder(const fs::path& folder,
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

const DosDrive::CachedListing* DosDrive::cachedListing(const fs::path& folder,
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

const DosDrive::CachedListing* DosDrive::unchangedListing(const fs::path& folder) const {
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

void DosDrive::forgetListingUnlessListed(const fs::path& hostPath) const {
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

std::optional<std::string> DosDrive::findHostName(const fs::path& folder,
                                                  std::string_view component) const {
    const DosDirectoryEntry* entry = findEntry(folder, component);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->hostPath.filename().string();
}

const DosDirectoryEntry* DosDrive::findEntry(const fs::path& folder,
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

std::optional<fs::path> DosDrive::resolve(std::string_view dosPath) const {
    const std::optional<Resolved> resolved = resolveWithKind(dosPath);
    if (!resolved) {
        return std::nullopt;
    }
    return resolved->path;
}

std::optional<DosDrive::Resolved> DosDrive::resolveWithKind(std::string_view dosPath) const {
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
        const std::optional<std::string> hostName = entry != nullptr
                                                        ? entry->hostPath.filename().string()
                                                        : newEntryName(component, isLast);
        if (!hostName) {
            return std::nullopt;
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

std::string DosDrive::hostPathForMessage(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolve(dosPath);
    return hostPath ? hostPath->string() : tidyDosPath(dosPath);
}

std::optional<fs::path> DosDrive::resolveFolder(std::string_view dosFolder) const {
    const std::optional<Resolved> folder = resolveWithKind(dosFolder.empty() ? "." : dosFolder);
    if (!folder ||
        !(folder->kind == ResolvedKind::Unknown ? isFolder(folder->path)
                                                : folder->kind == ResolvedKind::Folder)) {
        return std::nullopt;
    }
    return folder->path;
}

std::string DosDrive::dosNameOf(std::string_view dosPath) const {
    const std::optional<fs::path> hostPath = resolveFile(dosPath);
    return hostPath ? dosNameOfHostFile(*hostPath) : std::string();
}

std::string DosDrive::dosNameOfHostFile(const fs::path& hostPath) const {
    const CachedListing* listing = cachedListing(hostPath.parent_path(), Freshness::CachedIsFine);
    if (listing == nullptr) {
        return {};
    }
    const auto found = listing->byHostName.find(hostPath.filename().string());
    return found == listing->byHostName.end() ? std::string()
                                              : listing->entries[found->second].dosName();
}

std::optional<fs::path> DosDrive::resolveFile(std::string_view dosPath) const {
    return fileOf(resolveWithKind(dosPath));
}

std::optional<fs::path> DosDrive::fileOf(const std::optional<Resolved>& resolved) {
    if (!resolved ||
        !(resolved->kind == ResolvedKind::Unknown ? isRegularFile(resolved->path)
                                                  : resolved->kind == ResolvedKind::File)) {
        return std::nullopt;
    }
    return resolved->path;
}

DosDrive::RequireKind DosDrive::requiredKindOf(const Resolved& resolved) {
    return resolved.kind == ResolvedKind::File ? RequireKind::ListedFile : RequireKind::RegularFile;
}

std::string DosDrive::dosPathOf(const fs::path& hostFolder) const {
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

std::vector<DosDirectoryEntry> DosDrive::listFolder(std::string_view dosFolder) const {
    const std::optional<fs::path> folder = resolveFolder(dosFolder);
    if (!folder) {
        return {};
    }
    return listHostFolder(*folder, EntryDetails::SizesAndTimes);
}

bool DosDrive::folderExists(std::string_view path) const {
    const std::optional<fs::path> host = resolve(path);
    return host && isFolder(*host);
}

bool DosDrive::fileExists(std::string_view path) const {
    return resolveFile(path).has_value();
}

int DosDrive::deleteFiles(std::string_view pattern, std::vector<std::string>* leftBehind) {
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

}  // namespace dovrin
