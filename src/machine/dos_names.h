// Upper-case 8.3 names as DOS shows host files: which host names pass unchanged, the short
// aliases of the others, and DOS wildcard matching against those names.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

// Letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~ (either letter case).
bool isDosNameCharacter(char c);

// Whether a host name is already a valid 8.3 name: 1-8 name characters, optionally a dot and
// 1-3 extension characters, all DOS name characters.
bool isShortName(std::string_view hostName);

// ASCII upper case / lower case; other bytes unchanged.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// The DOS names ("NAME.EXT", or "NAME" without extension) of one folder's host names, in the
// order given. Valid 8.3 names are shown upper-cased; every other name, and the second of two
// names that differ only in letter case, gets an alias such as "LONGNA~1.TXT". The numbers
// are handed out in the byte order of the host names, so the same folder always gets the same
// aliases whatever order the host lists it in. `earlier` holds the aliases an earlier listing
// of the folder gave (host name to alias): names still there keep them before anything else
// is named, so a file added later never takes the name of one already shown.
using EarlierAliases = std::map<std::string, std::string, std::less<>>;
std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames,
                                        const EarlierAliases& earlier = {});

// Splits "NAME.EXT" at its dot into name and extension ("NAME" gives an empty extension).
void splitDosName(std::string_view dosName, std::string& name, std::string& extension);

// Whether a DOS name matches a mask with the wildcards "*" and "?". As in DOS, name and
// extension are matched separately, each padded with blanks: "?" matches any character or
// the padding, "*" matches the rest of its part (characters after it are ignored), and a mask
// without a dot only matches names without an extension. So "*.*" matches every name,
// "A?.TXT" matches "A.TXT" and "AB.TXT", and case never matters.
bool matchesDosMask(std::string_view dosName, std::string_view mask);

// Splits a DOS path into the folder part and its last component: "C:\desk\*.*" gives
// "C:\desk" and "*.*", "\*.*" gives "\" and "*.*", "C:*.*" gives "C:" and "*.*", and
// "*.*" gives "" (the current folder) and "*.*".
void splitFolderAndName(std::string_view dosPath, std::string_view& folder, std::string_view& name);

// Whether a mask holds "*" or "?".
bool hasWildcards(std::string_view mask);

}  // namespace dovrin
