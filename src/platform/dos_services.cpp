// Placeholder implementation; replaced by the real one.
#include "platform/dos_services.h"

namespace dovrin {

struct DosServices::OpenFile {};

DosServices::DosServices(std::filesystem::path root) : root_(std::move(root)) {}
DosServices::~DosServices() = default;
std::string DosServices::currentDrive() const { return "C:"; }
std::string DosServices::currentPath() const { return "C:\\"; }
std::optional<std::filesystem::path> DosServices::resolve(std::string_view) const { return {}; }
bool DosServices::runCommand(std::string_view) { return false; }
int DosServices::deleteFiles(std::string_view) { return 0; }
int DosServices::openInputFile(std::string_view) { return 0; }
std::string DosServices::readLine(int) { return ""; }
bool DosServices::atEndOfFile(int) { return true; }
std::string DosServices::readItem(int) { return ""; }
int DosServices::openBinaryFile(std::string_view) { return 0; }
std::size_t DosServices::readBytes(int, std::size_t, uint8_t*) { return 0; }
std::size_t DosServices::writeBytes(int, std::size_t, const uint8_t*) { return 0; }
void DosServices::seekFile(int, int64_t) {}
int64_t DosServices::filePosition(int) { return 0; }
int64_t DosServices::fileLength(int) { return 0; }
void DosServices::closeFile(int) {}
void DosServices::closeAllFiles() {}
std::optional<std::vector<uint8_t>> DosServices::readWholeFile(std::string_view) { return {}; }
bool DosServices::writeWholeFile(std::string_view, const std::vector<uint8_t>&) { return false; }
std::vector<DosDirectoryEntry> DosServices::listFolder(std::string_view) const { return {}; }
bool DosServices::folderExists(std::string_view) const { return false; }
bool DosServices::fileExists(std::string_view) const { return false; }

}  // namespace dovrin
