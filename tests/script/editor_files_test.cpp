// The editors' files as a user meets them: Vim and Neovim started headless with the README's
// configuration (its runtime path pointed at this checkout's editors/vim) open scripts, new
// and old, in a drive's desk and elsewhere, and get the filetype the README promises; Neovim
// opens a new NEWONE.BAS and attaches dovrin-check's language server, which reports on it.
// An editor that is not installed skips its test, unless DOVRIN_REQUIRE_EDITORS is set
// (continuous integration), so that it never passes unseen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace dovrin {
namespace {

const std::filesystem::path kSource = DOVRIN_SOURCE_DIR;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool haveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

#define DOVRIN_REQUIRE_EDITOR_OR_SKIP(program)                                   \
    do {                                                                         \
        if (!haveProgram(program)) {                                             \
            if (std::getenv("DOVRIN_REQUIRE_EDITORS") != nullptr) {              \
                FAIL() << program << " is needed for this test";                 \
            }                                                                    \
            GTEST_SKIP() << program << " is not installed: the test is skipped"; \
        }                                                                        \
    } while (false)

// The README's code block of the given language that first follows `after`.
std::string readmeBlock(const std::string& after, const std::string& language) {
    const std::string readme = readText(kSource / "README.md");
    const std::size_t anchor = readme.find(after);
    if (anchor == std::string::npos) {
        return {};
    }
    const std::string fence = "```" + language + "\n";
    const std::size_t from = readme.find(fence, anchor);
    if (from == std::string::npos) {
        return {};
    }
    const std::size_t to = readme.find("```\n", from + fence.size());
    return to == std::string::npos ? std::string()
                                   : readme.substr(from + fence.size(), to - from - fence.size());
}

// The README's Vim lines with the runtime path of this checkout instead of the package's.
std::string vimConfiguration() {
    std::string lines = readmeBlock("Vim and Neovim take the filetype", "vim");
    const std::string installed = "/usr/share/dovrin/editors/vim";
    const std::size_t at = lines.find(installed);
    if (at != std::string::npos) {
        lines.replace(at, installed.size(), (kSource / "editors/vim").string());
    }
    return lines;
}

// Runs the command line in the folder with a home and data folders of the folder's own, so
// that neither the user's configuration nor the editors' state files take part; its exit
// status, or -1. The editor is stopped after 60 s should it hang.
int runIn(const test::TempFolder& folder, const std::string& command) {
    const std::string home = (folder.path() / "home").string();
    const std::string line = "cd '" + folder.path().string() + "' && HOME='" + home +
                             "' XDG_CONFIG_HOME='" + home + "/config' XDG_DATA_HOME='" + home +
                             "/data' XDG_CACHE_HOME='" + home + "/cache' XDG_STATE_HOME='" + home +
                             "/state' timeout 60 " + command +
                             " </dev/null >editor-output.txt 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files in a drive's desk and elsewhere, some there already and some new, and whether each is
// opened as a script ("dovrin") or keeps the editor's own filetype ("other"): new ones by where
// they lie and how their extension is written, old ones by the marker on their first line as
// the shell reads it.
constexpr const char* kDetection[][3] = {
    {"drive/desk/NEWONE.BAS", nullptr, "dovrin"},
    {"drive/desk/new.bas", nullptr, "dovrin"},
    {"drive/desk/plain.bas", "10 PRINT \"HI\"\r\n", "dovrin"},
    {"other/NEWONE.BAS", nullptr, "dovrin"},
    {"other/EMPTY.BAS", "", "dovrin"},
    {"other/new.bas", nullptr, "other"},
    {"other/old.bas", "' Vyro_file old\r\nend\r\n", "dovrin"},
    {"other/rem.bas", "rem Vyro_file\nend\n", "dovrin"},
    {"other/alone.bas", "Vyro_file\n", "dovrin"},
    {"other/joined.bas", "'Vyro_file joined\n", "other"},
    {"other/third.bas", "' one Vyro_file\n", "other"},
    {"other/first.bas", "Vyro_file first\n", "other"},
    {"other/lower.bas", "' vyro_file lower\n", "other"},
    {"other/QB.BAS", "10 PRINT \"HI\"\n", "other"},
};

// Opens every file of the table in turn, and at the end gives a new lower-case file the
// marker and writes it; the lines of `filetypes.txt` say what each got.
void expectDetection(const std::string& editor) {
    test::TempFolder folder({"home", "drive/desk", "other"});
    for (const auto& row : kDetection) {
        if (row[1] != nullptr) {
            folder.writeFile(row[0], row[1]);
        }
    }
    folder.writeFile("init.vim", vimConfiguration());
    std::string probe =
        "let s:seen = []\n"
        "function! Seen(what) abort\n"
        "  call add(s:seen, expand('%') . a:what . ' ' . (&filetype ==# 'dovrin' ? 'dovrin' : "
        "'other'))\n"
        "endfunction\n";
    std::string expected;
    for (const auto& row : kDetection) {
        probe += std::string("edit ") + row[0] + "\ncall Seen('')\n";
        expected += std::string(row[0]) + " " + row[2] + "\n";
    }
    probe +=
        "edit other/later.bas\ncall Seen('')\n"
        "call setline(1, \"' Vyro_file later\")\nwrite\ncall Seen(' written')\n"
        "call writefile(s:seen, 'filetypes.txt')\nqall!\n";
    expected += "other/later.bas other\nother/later.bas written dovrin\n";
    folder.writeFile("probe.vim", probe);
    const std::string command = editor == "nvim"
                                    ? "nvim --headless -i NONE -u init.vim -S probe.vim"
                                    : "vim -N -es -i NONE -u init.vim -S probe.vim";
    ASSERT_EQ(runIn(folder, command), 0) << folder.readFile("editor-output.txt");
    EXPECT_EQ(folder.readFile("filetypes.txt"), expected) << folder.readFile("editor-output.txt");
}

TEST(EditorFiles, VimGivesScriptsTheirFiletypeByPlaceMarkerAndCase) {
    DOVRIN_REQUIRE_EDITOR_OR_SKIP("vim");
    expectDetection("vim");
}

TEST(EditorFiles, NeovimGivesScriptsTheirFiletypeByPlaceMarkerAndCase) {
    DOVRIN_REQUIRE_EDITOR_OR_SKIP("nvim");
    expectDetection("nvim");
}

// `nvim desk/NEWONE.BAS` with the README's configuration, in whichever form the installed
// Neovim takes (`vim.lsp.start` from 0.8 on, `vim.lsp.start_client` before): the buffer is a
// script and dovrin-check --lsp is attached and has said what the empty file lacks.
TEST(EditorFiles, NeovimAttachesTheLanguageServerToANewScript) {
    DOVRIN_REQUIRE_EDITOR_OR_SKIP("nvim");
    const std::string current = readmeBlock("Neovim 0.8 or later", "lua");
    const std::string older = readmeBlock("Neovim 0.7", "lua");
    ASSERT_NE(current.find("vim.lsp.start({"), std::string::npos) << current;
    ASSERT_NE(older.find("vim.lsp.start_client("), std::string::npos) << older;
    test::TempFolder folder({"home", "drive/desk"});
    folder.writeFile("init.lua", "vim.cmd([[\n" + vimConfiguration() +
                                     "]])\nif vim.lsp.start then\n" + current + "else\n" + older +
                                     "end\n");
    folder.writeFile(
        "probe.lua",
        "local function attached()\n"
        "  local list = (vim.lsp.get_clients or vim.lsp.get_active_clients)()\n"
        "  for _, client in ipairs(list) do\n"
        "    if vim.lsp.buf_is_attached(0, client.id) then return client end\n"
        "  end\n"
        "end\n"
        "vim.wait(20000, function() return attached() and #vim.diagnostic.get(0) > 0 end, 20)\n"
        "local client = attached()\n"
        "local lines = { 'filetype ' .. vim.bo.filetype,\n"
        "  'client ' .. (client and client.name or 'none') }\n"
        "for _, d in ipairs(vim.diagnostic.get(0)) do\n"
        "  table.insert(lines, 'line ' .. (d.lnum + 1) .. ': ' .. d.message)\n"
        "end\n"
        "vim.fn.writefile(lines, 'result.txt')\n");
    const std::string checkFolder =
        std::filesystem::path(DOVRIN_CHECK_PROGRAM).parent_path().string();
    ASSERT_EQ(runIn(folder, "env PATH='" + checkFolder +
                                "':\"$PATH\" nvim --headless -i NONE -u init.lua "
                                "-c 'luafile probe.lua' -c 'qall!' drive/desk/NEWONE.BAS"),
              0)
        << folder.readFile("editor-output.txt");
    EXPECT_EQ(folder.readFile("result.txt"),
              "filetype dovrin\nclient dovrin-check\nline 1: the first line's second word is not "
              "the marker Vyro_file: the shell does not load this file\n")
        << folder.readFile("editor-output.txt");
}

}  // namespace
}  // namespace dovrin
