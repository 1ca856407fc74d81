// DOS paths over a drive with links: the first byte picks an operation, the rest is the path.
// A resolved path lies on the drive, with every link on it followed, and no operation
// reaches the folder beside the drive.
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "machine/dos_services.h"

namespace fs = std::filesystem;

namespace {

// Links that stay on the drive, links out of it and a dangling one that leads out.
void makeLinks(const dovrin::fuzz::FuzzDrive& drive) {
    // reset() must have run first: it makes the tmp folder that two of the links go into, and it
    // removes the links of the previous input.
    const fs::path& root = drive.root();
    drive.write("desk/BOOT.BAS", "' Vyro_file boot\r\n");
    drive.write("desk/a long name.txt", "long\r\n");
    std::error_code ignored;
    // A relative target is read from the link's own folder, so this leads to desk/BOOT.BAS.
    fs::create_symlink("BOOT.BAS", root / "desk" / "inside.bas", ignored);
    // From desk, ".." is the drive's root, so desk/up/desk/up/tmp is a long way to write tmp that
    // still stays on the drive.
    fs::create_directory_symlink("..", root / "desk" / "up", ignored);
    fs::create_directory_symlink(drive.outside(), root / "out", ignored);
    fs::create_symlink(drive.outside() / "guarded.txt", root / "tmp" / "guarded", ignored);
    // Nothing exists at the target, so a write that follows this link creates new.txt outside, and
    // checkOutsideUnchanged() then counts two entries instead of one.
    fs::create_symlink(drive.outside() / "new.txt", root / "tmp" / "dangling", ignored);
}

// Both paths are made canonical first, since the temporary folder may itself be reached through a
// link. weakly_canonical also takes a path whose last parts do not exist, as with a file still to
// be written.
bool staysOnDrive(const fs::path& path, const fs::path& root) {
    std::error_code error;
    const fs::path canonicalRoot = fs::weakly_canonical(root, error);
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (error) {
        return true;  // A path that cannot be followed leads nowhere.
    }
    // The comparison goes by whole path parts: from /t/drive, /t/outside/a gives ../outside/a and
    // is refused, while the root itself gives "." and passes. A file named "..a" is one part and
    // passes too.
    const fs::path relative = canonical.lexically_relative(canonicalRoot);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    if (size < 1) {
        return 0;
    }
    fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    makeLinks(drive);
    HeadlessHost host;
    host.setEchoMessages(false);
    DosServices dos(host, drive.root());
    const std::string path(fuzz::asText(data + 1, size - 1));

    // The path is checked before the operation below can change what it leads to. A path that
    // resolves to nothing skips this check but still goes to the operation.
    if (const std::optional<fs::path> resolved = dos.resolve(path)) {
        fuzz::check(staysOnDrive(*resolved, drive.root()), "a path resolves off the drive");
    }
    const std::vector<uint8_t> bytes = {0xFD, 1, 2, 3};
    // The remainder takes in all byte values: 6 puts the path in DIR's argument, while 7, as from
    // byte 15, falls to the default and makes it DIR's output file.
    switch (data[0] % 8) {
        case 0:
            dos.writeWholeFile(path, bytes);
            break;
        case 1: {
            const int handle = dos.openBinaryFile(path);
            dos.writeBytes(handle, bytes.size(), bytes.data());
            dos.seekFile(handle, 3);
            uint8_t back[4];
            dos.readBytes(handle, sizeof back, back);
            dos.closeFile(handle);
            break;
        }
        case 2: {
            const int handle = dos.openInputFile(path);
            // Only atEndOfFile() ends this loop, so it must also hold for the handle of a failed
            // open, and the reads must move towards the end.
            while (!dos.atEndOfFile(handle)) {
                dos.readItem(handle);
                dos.readLine(handle);
            }
            dos.closeFile(handle);
            break;
        }
        case 3:
            dos.deleteFiles(path);
            break;
        case 4:
            for (const DosDirectoryEntry& entry : dos.listFolder(path)) {
                fuzz::check(entry.name.size() <= 8 && entry.extension.size() <= 3,
                            "a listed name longer than 8.3");
                fuzz::check(staysOnDrive(entry.hostPath, drive.root()),
                            "a listed entry lies off the drive");
            }
            break;
        case 5:
            dos.readWholeFile(path);
            dos.dosNameOf(path);
            break;
        case 6:
            dos.runCommand("DIR " + path + ">\\tmp\\LIST.TXT");
            break;
        default:
            dos.runCommand("DIR >" + path);
            break;
    }
    // This has to come before the next input, whose reset() clears the drive but leaves the
    // outside folder as it is.
    drive.checkOutsideUnchanged();
    return 0;
}
