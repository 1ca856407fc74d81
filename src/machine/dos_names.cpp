// Upper-case 8.3 names of host files, their aliases, and DOS wildcard matching.
#include "machine/dos_names.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace dovrin {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kAliasBaseLength = 6;

char upperCaseCharacter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The allowed characters of a part of a host name, upper-cased, at most `limit` of them.
std::string aliasPart(std::string_view text, std::size_t limit) {
    std::string part;
    for (char c : text) {
        if (part.size() == limit) {
            break;
        }
        if (isDosNameCharacter(c)) {
            part += upperCaseCharacter(c);
        }
    }
    return part;
}

std::string makeAlias(int number, std::string_view base, std::string_view extension) {
    const std::string suffix = "~" + std::to_string(number);
    std::string alias(base.substr(0, std::min(base.size(), kNameLength - suffix.size())));
    alias += suffix;
    if (!extension.empty()) {
        alias += '.';
        alias += extension;
    }
    return alias;
}

// One part of a name expanded to its fixed width the way DOS file control blocks hold it.
std::string expandMaskPart(std::string_view part, std::size_t width) {
    std::string expanded;
    for (char c : part) {
        if (expanded.size() == width) {
            break;
        }
        if (c == '*') {
            expanded.append(width - expanded.size(), '?');
            break;
        }
        expanded += upperCaseCharacter(c);
    }
    expanded.resize(width, ' ');
    return expanded;
}

bool matchesPart(std::string_view part, std::string_view maskPart, std::size_t width) {
    if (part.size() > width) {
        return false;
    }
    const std::string mask = expandMaskPart(maskPart, width);
    std::string padded = upperCase(part);
    padded.resize(width, ' ');
    for (std::size_t i = 0; i < width; ++i) {
        if (mask[i] != '?' && mask[i] != padded[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isDosNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
    return kPunctuation.find(c) != std::string_view::npos;
}

bool isShortName(std::string_view hostName) {
    const std::size_t dot = hostName.find('.');
    const std::string_view name = hostName.substr(0, dot);
    // DOS itself creates names with a blank inside ("BACK 1" of a window's backing file), so a
    // blank counts as a name character anywhere but at the ends, where it would read as padding.
    const auto isNameCharacter = [](char c) { return c == ' ' || isDosNameCharacter(c); };
    if (name.empty() || name.size() > kNameLength || name.front() == ' ' || name.back() == ' ' ||
        !std::all_of(name.begin(), name.end(), isNameCharacter)) {
        return false;
    }
    if (dot == std::string_view::npos) {
        return true;
    }
    const std::string_view extension = hostName.substr(dot + 1);
    return !extension.empty() && extension.size() <= kExtensionLength &&
           std::all_of(extension.begin(), extension.end(), isDosNameCharacter);
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upperCaseCharacter);
    return result;
}

std::string lowerCase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    return result;
}

std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames,
                                        const EarlierAliases& earlier) {
    std::vector<std::size_t> order(hostNames.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });

    std::vector<std::string> dosNames(hostNames.size());
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> nextNumber;  // by alias base and extension
    for (std::size_t index : order) {
        if (const auto kept = earlier.find(hostNames[index]); kept != earlier.end()) {
            if (taken.insert(kept->second).second) {
                dosNames[index] = kept->second;
            }
        }
    }
    // Valid 8.3 names keep their name first, so an alias never takes a name a file already
    // has; of two names that differ only in case, the one first in byte order keeps it.
    for (std::size_t index : order) {
        if (dosNames[index].empty() && isShortName(hostNames[index])) {
            std::string name = upperCase(hostNames[index]);
            if (taken.insert(name).second) {
                dosNames[index] = std::move(name);
            }
        }
    }
    for (std::size_t index : order) {
        if (!dosNames[index].empty()) {
            continue;
        }
        std::string_view host = hostNames[index];
        // Leading dots are no extension separator (".profile" is a name, not an extension).
        host.remove_prefix(std::min(host.find_first_not_of('.'), host.size()));
        const std::size_t dot = host.rfind('.');
        std::string base = aliasPart(host.substr(0, dot), kAliasBaseLength);
        const std::string extension = dot == std::string_view::npos
                                          ? std::string()
                                          : aliasPart(host.substr(dot + 1), kExtensionLength);
        if (base.empty()) {
            base = "_";
        }
        // Every number below a base's hint was taken when it was tried, and stays taken, so
        // the search goes on from there: thousands of names sharing a base cost no more than
        // their count.
        int& number = nextNumber[base + '.' + extension];
        for (number = std::max(number, 1);; ++number) {
            std::string alias = makeAlias(number, base, extension);
            if (taken.insert(alias).second) {
                dosNames[index] = std::move(alias);
                ++number;
                break;
            }
        }
    }
    return dosNames;
}

void splitDosName(std::string_view dosName, std::string& name, std::string& extension) {
    const std::size_t dot = dosName.find('.');
    name = std::string(dosName.substr(0, dot));
    extension =
        dot == std::string_view::npos ? std::string() : std::string(dosName.substr(dot + 1));
}

bool matchesDosMask(std::string_view dosName, std::string_view mask) {
    std::string name;
    std::string extension;
    splitDosName(dosName, name, extension);
    const std::size_t dot = mask.rfind('.');
    const std::string_view maskName = mask.substr(0, dot);
    const std::string_view maskExtension =
        dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
    return matchesPart(name, maskName, kNameLength) &&
           matchesPart(extension, maskExtension, kExtensionLength);
}

void splitFolderAndName(std::string_view dosPath, std::string_view& folder,
                        std::string_view& name) {
    const bool hasDrive = dosPath.size() >= 2 && dosPath[1] == ':';
    const std::size_t lastSeparator = dosPath.find_last_of("\\/");
    if (lastSeparator == std::string_view::npos) {
        folder = dosPath.substr(0, hasDrive ? 2 : 0);
        name = dosPath.substr(hasDrive ? 2 : 0);
        return;
    }
    // Keep the separator of a root folder ("\\", "C:\\") so the folder part is not empty.
    const bool isRoot = lastSeparator == 0 || (hasDrive && lastSeparator == 2);
    folder = dosPath.substr(0, isRoot ? lastSeparator + 1 : lastSeparator);
    name = dosPath.substr(lastSeparator + 1);
}

bool hasWildcards(std::string_view mask) {
    return mask.find_first_of("*?") != std::string_view::npos;
}

}  // namespace dovrin
