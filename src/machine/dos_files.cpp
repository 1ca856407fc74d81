// The files that scripts and the shell open by handle, text and binary, and whole files
// written so that a file with other hard links never changes under its other names.
#include "machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machine/file_descriptor.h"

namespace dovrin {

namespace fs = std::filesystem;

namespace {

using RequireKind = DosDrive::RequireKind;

// DOS text files may end in a Ctrl-Z; nothing after it is text.
constexpr int kTextEndMarker = 0x1A;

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

}  // namespace

// An open file holds its descriptor, so whatever happens to its name afterwards, reads and
// writes reach the file that was opened.
struct DosFiles::OpenFile {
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
// or a Ctrl-Z ends it too and stays unread. Only the first `DosFiles::kMaxLineLength`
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
        if (text.size() < DosFiles::kMaxLineLength) {
            text += static_cast<char>(c);
        }
    }
}

}  // namespace

DosFiles::DosFiles(Host& host, DosDrive& drive) : host_(host), drive_(drive) {}

DosFiles::~DosFiles() {
    closeAllFiles();
}

DosFiles::OpenFile* DosFiles::openFile(int handle) {
    if (handle < 1 || handle > kMaxOpenFiles) {
        return nullptr;
    }
    return files_[static_cast<std::size_t>(handle)].get();
}

int DosFiles::freeHandle() const {
    for (int handle = 1; handle <= kMaxOpenFiles; ++handle) {
        if (!files_[static_cast<std::size_t>(handle)]) {
            return handle;
        }
    }
    return 0;
}

int DosFiles::openInputFile(std::string_view path) {
    const int handle = freeHandle();
    const std::optional<fs::path> host = drive_.resolveFile(path);
    if (handle == 0 || !host) {
        return 0;
    }
    const int descriptor = drive_.openBeneath(*host, O_RDONLY, RequireKind::RegularFile);
    if (descriptor < 0) {
        return 0;
    }
    files_[static_cast<std::size_t>(handle)] =
        std::make_unique<OpenFile>(OpenFile::Kind::Text, descriptor);
    return handle;
}

std::string DosFiles::readLine(int handle) {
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

bool DosFiles::atEndOfFile(int handle) {
    OpenFile* file = openFile(handle);
    if (!file) {
        return true;
    }
    if (file->kind == OpenFile::Kind::Binary) {
        return file->nextOffset >= fileLength(handle);
    }
    return file->atTextEnd();
}

void DosFiles::limitText(int handle, uint64_t bytes) {
    if (OpenFile* file = openFile(handle)) {
        file->textLimit = bytes;
    }
}

bool DosFiles::textWasCut(int handle) {
    OpenFile* file = openFile(handle);
    return file != nullptr && file->textCut;
}

std::string DosFiles::readItem(int handle) {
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

int DosFiles::openBinaryFile(std::string_view path) {
    const int handle = freeHandle();
    const std::optional<fs::path> host = drive_.resolve(path);
    if (handle == 0 || !host) {
        return 0;
    }
    // A missing file is created; a read-only one can still be read, and writes to it fail.
    drive_.forgetListingOf(*host);
    // A file with other hard links is only read, so that writes cannot reach them.
    const int access = hasOtherLinks(*host) ? O_RDONLY : O_RDWR | O_CREAT;
    int descriptor = drive_.openBeneath(*host, access, RequireKind::RegularFile);
    if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
        descriptor = drive_.openBeneath(*host, O_RDONLY, RequireKind::RegularFile);
    }
    if (descriptor < 0) {
        return 0;
    }
    files_[static_cast<std::size_t>(handle)] =
        std::make_unique<OpenFile>(OpenFile::Kind::Binary, descriptor);
    return handle;
}

std::size_t DosFiles::readBytes(int handle, std::size_t count, uint8_t* buffer) {
    OpenFile* file = openFile(handle);
    if (buffer == nullptr || count == 0) {
        return 0;
    }
    if (!file || file->kind != OpenFile::Kind::Binary) {
        std::memset(buffer, 0, count);
        return 0;
    }
    const std::size_t got = transferAt(file->descriptor, buffer, nullptr, count, file->nextOffset);
    // Bytes past the end of the file read as zeros.
    std::memset(buffer + got, 0, count - got);
    file->nextOffset += static_cast<int64_t>(got);
    return got;
}

std::size_t DosFiles::writeBytes(int handle, std::size_t count, const uint8_t* buffer) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary || buffer == nullptr || count == 0) {
        return 0;
    }
    const std::size_t written =
        transferAt(file->descriptor, nullptr, buffer, count, file->nextOffset);
    file->nextOffset += static_cast<int64_t>(written);
    return written;
}

void DosFiles::seekFile(int handle, int64_t position) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return;
    }
    // Byte 1 is the first byte; positions before it are taken as byte 1.
    file->nextOffset = std::max<int64_t>(position, 1) - 1;
}

int64_t DosFiles::filePosition(int handle) {
    OpenFile* file = openFile(handle);
    if (!file || file->kind != OpenFile::Kind::Binary) {
        return 0;
    }
    return file->nextOffset;
}

int64_t DosFiles::fileLength(int handle) {
    OpenFile* file = openFile(handle);
    if (!file) {
        return 0;
    }
    struct stat status {};
    return ::fstat(file->descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
}

void DosFiles::closeFile(int handle) {
    if (handle >= 1 && handle <= kMaxOpenFiles) {
        files_[static_cast<std::size_t>(handle)].reset();
    }
}

void DosFiles::closeAllFiles() {
    for (auto& file : files_) {
        file.reset();
    }
}

std::optional<std::vector<uint8_t>> DosFiles::readWholeFile(std::string_view path) {
    const std::optional<DosDrive::Resolved> file = drive_.resolveWithKind(path);
    const std::optional<fs::path> host = DosDrive::fileOf(file);
    if (!host) {
        return std::nullopt;
    }
    struct stat status {};
    Descriptor descriptor(
        drive_.openBeneath(*host, O_RDONLY, DosDrive::requiredKindOf(*file), &status));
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

std::optional<uint64_t> DosFiles::fileSize(std::string_view path) const {
    const std::optional<fs::path> host = drive_.resolveFile(path);
    if (!host) {
        return std::nullopt;
    }
    struct stat status {};
    Descriptor descriptor(drive_.openUnderRoot(*host, O_PATH, RequireKind::RegularFile, &status));
    if (descriptor.get() < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(status.st_size);
}

bool DosFiles::hasOtherLinks(const fs::path& hostPath) const {
    struct stat status {};
    const Descriptor file(
        drive_.openUnderRoot(hostPath, O_PATH, RequireKind::RegularFile, &status));
    return file.get() >= 0 && status.st_nlink > 1;
}

bool DosFiles::detachHardLink(const fs::path& hostPath, WriteMode mode) {
    Descriptor folder(
        drive_.openUnderRoot(hostPath.parent_path(), O_PATH | O_DIRECTORY, RequireKind::Folder));
    Descriptor old(drive_.openBeneath(hostPath, O_RDONLY, RequireKind::RegularFile));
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

bool DosFiles::writeHostFile(const fs::path& hostPath, std::string_view bytes, WriteMode mode,
                             RequireKind kind) {
    drive_.forgetListingUnlessListed(hostPath);
    // A file to replace is written over in place and cut to its new length afterwards, rather
    // than emptied when it is opened: emptying a file and filling it again makes some file
    // systems write it through to the disk at once, which costs a raise far more than its
    // pixels do. Opening it so changes nothing yet, so the links are counted on the file
    // opened, and a file with other names is put aside and opened again.
    const int flags = O_WRONLY | O_CREAT | (mode == WriteMode::Append ? O_APPEND : 0);
    struct stat before {};
    Descriptor descriptor(drive_.openBeneath(hostPath, flags, kind, &before));
    if (descriptor.get() >= 0 && before.st_nlink > 1) {
        descriptor.reset(-1);
        if (!detachHardLink(hostPath, mode)) {
            return false;
        }
        descriptor.reset(drive_.openBeneath(hostPath, flags, RequireKind::RegularFile, &before));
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

bool DosFiles::writeWholeFile(std::string_view path, const std::vector<uint8_t>& bytes) {
    const std::optional<DosDrive::Resolved> host = drive_.resolveWithKind(path);
    if (!host) {
        return false;
    }
    return writeHostFile(
        host->path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        WriteMode::Replace, DosDrive::requiredKindOf(*host));
}

}  // namespace dovrin
