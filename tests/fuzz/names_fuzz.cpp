// Host names turned into short names and back: the input is a folder's host names, one a
// line. Every name gets a valid 8.3 name of its own, whatever order the names come in; a name
// keeps the alias an earlier listing gave it when others are added; and on a drive every short
// name leads back to its own file.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "machine/dos_names.h"
#include "machine/dos_services.h"

namespace {

constexpr std::size_t kMostNames = 40;
constexpr std::size_t kLongestName = 255;  // what a host file system allows

// The names of the input that a host folder could hold: no "/", no NUL, not "." or "..",
// each at most once.
std::vector<std::string> hostNamesOf(std::string_view text) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start < text.size() && names.size() < kMostNames) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string name(text.substr(start, std::min(end - start, kLongestName)));
        start = end + 1;
        std::replace(name.begin(), name.end(), '/', '_');
        std::replace(name.begin(), name.end(), '\0', '_');
        if (!name.empty() && name != "." && name != ".." && seen.insert(name).second) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    const std::vector<std::string> names = hostNamesOf(fuzz::asText(data, size));
    const std::vector<std::string> dosNames = assignDosNames(names);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < names.size(); ++i) {
        fuzz::check(isShortName(dosNames[i]) && upperCase(dosNames[i]) == dosNames[i],
                    "a name got no upper-case 8.3 name");
        fuzz::check(distinct.insert(dosNames[i]).second, "two names got the same short name");
    }
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    std::vector<std::string> reversedNames = assignDosNames(reversed);
    std::reverse(reversedNames.begin(), reversedNames.end());
    fuzz::check(reversedNames == dosNames, "the short names depend on the listing's order");

    // The second half of the names is added to a folder that showed the first half: the first
    // half keep their names, and the names stay distinct.
    const std::size_t half = names.size() / 2;
    const std::vector<std::string> first(names.begin(), names.begin() + static_cast<long>(half));
    const std::vector<std::string> firstNames = assignDosNames(first);
    EarlierAliases earlier;
    for (std::size_t i = 0; i < half; ++i) {
        earlier.emplace(first[i], firstNames[i]);
    }
    const std::vector<std::string> grown = assignDosNames(names, earlier);
    std::set<std::string> grownDistinct(grown.begin(), grown.end());
    fuzz::check(grownDistinct.size() == names.size(), "an added name took a shown short name");
    for (std::size_t i = 0; i < half; ++i) {
        fuzz::check(grown[i] == firstNames[i], "a shown short name changed when names were added");
    }

    // On a drive, each short name the folder lists resolves to its own file.
    const fuzz::FuzzDrive& drive = fuzz::processDrive();
    drive.reset();
    for (const std::string& name : names) {
        drive.write("desk/" + name, name);
    }
    HeadlessHost host;
    host.setEchoMessages(false);
    DosServices dos(host, drive.root());
    for (const DosDirectoryEntry& entry : dos.listFolder("C:\\desk")) {
        const std::optional<std::filesystem::path> found =
            dos.resolve("C:\\desk\\" + entry.dosName());
        fuzz::check(found && *found == entry.hostPath, "a short name leads to another file");
        fuzz::check(dos.dosNameOf("C:\\desk\\" + entry.dosName()) == entry.dosName(),
                    "a file is not named by its short name");
    }
    drive.checkOutsideUnchanged();
    return 0;
}
