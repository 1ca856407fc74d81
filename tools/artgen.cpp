// Turns an ASCII-art picture with a colour legend into an uncompressed 4-bit BMP or ICO
// file, in the forms the shell's image renderer draws as they are meant:
//
//   - a BMP with the full 16-entry palette (the renderer reads 4-bit rows right after 16
//     entries whatever the pixel-data offset says), rows bottom first, padded to 4 bytes;
//   - an ICO of one image: a 40-byte header whose height is twice the picture's (the colour
//     rows, then the mask rows), the palette, the colour rows and an all-opaque mask.
//
// The palette written is the display's 16 standard colours, so other viewers show the file
// as the shell does (the shell never applies a file's palette).
//
// Source format, one statement a line; "#" at the start of a line begins a comment:
//
//   kind ico|bmp       the file to write
//   scale N            each character stands for N x N pixels (default 1)
//   colour C N         the character C stands for colour N (0-15)
//   pixels             the picture follows, one row of characters a line, all of one length
//
// Usage: dovrin_artgen SOURCE.txt OUTPUT
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The VGA's 16 standard colours as 8-bit red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, 16> kStandardColours = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

enum class ArtKind { Bitmap, Icon };

struct Picture {
    ArtKind kind = ArtKind::Bitmap;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height colour numbers, top row first
};

class ArtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

Picture readPicture(std::istream& in, const std::string& name) {
    std::optional<ArtKind> kind;
    int scale = 1;
    std::map<char, uint8_t> legend;
    std::vector<std::string> rows;
    bool inPixels = false;
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        throw ArtError(name + ":" + std::to_string(number) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (inPixels) {
            if (line.empty()) {
                continue;
            }
            for (char c : line) {
                if (legend.count(c) == 0) {
                    fail(std::string("the character '") + c + "' is not in the legend");
                }
            }
            if (!rows.empty() && line.size() != rows.front().size()) {
                fail("the row is " + std::to_string(line.size()) + " characters long, the first " +
                     std::to_string(rows.front().size()));
            }
            rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "kind") {
            std::string value;
            words >> value;
            if (value != "ico" && value != "bmp") {
                fail("kind is ico or bmp");
            }
            kind = value == "ico" ? ArtKind::Icon : ArtKind::Bitmap;
        } else if (word == "scale") {
            std::string value;
            words >> value;
            std::optional<int> n = wholeNumber(value, 1, 64);
            if (!n) {
                fail("scale is a whole number from 1 to 64");
            }
            scale = *n;
        } else if (word == "colour") {
            // The character is the one after "colour ", so a blank can stand for a colour.
            if (line.size() < 9 || line[6] != ' ' || line[8] != ' ') {
                fail("write colour C N, C one character");
            }
            std::optional<int> n = wholeNumber(line.substr(9), 0, 15);
            if (!n) {
                fail("a colour number is 0 to 15");
            }
            legend[line[7]] = static_cast<uint8_t>(*n);
        } else if (word == "pixels") {
            inPixels = true;
        } else {
            fail("unknown statement \"" + word + "\"");
        }
    }
    if (!kind) {
        throw ArtError(name + ": no kind line");
    }
    if (rows.empty()) {
        throw ArtError(name + ": no pixel rows");
    }
    Picture picture;
    picture.kind = *kind;
    picture.width = static_cast<int>(rows.front().size()) * scale;
    picture.height = static_cast<int>(rows.size()) * scale;
    // The renderer reads widths and heights as 16-bit signed numbers, an icon's height doubled.
    if (picture.width > 4096 || picture.height > 4096 ||
        (picture.kind == ArtKind::Icon && (picture.width > 255 || picture.height > 255))) {
        throw ArtError(name + ": the picture is too large");
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width * picture.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const char c =
                rows[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = legend[c];
        }
    }
    return picture;
}

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
    }
}

std::size_t paddedRowBytes(int width, int bitsPerPixel) {
    const std::size_t bits =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
    return (bits + 31) / 32 * 4;
}

// The 40-byte header, the palette and the colour rows (and for an icon the mask rows).
std::vector<uint8_t> imageBlock(const Picture& picture) {
    const std::size_t colourRow = paddedRowBytes(picture.width, 4);
    const std::size_t maskRow = paddedRowBytes(picture.width, 1);
    const bool icon = picture.kind == ArtKind::Icon;
    const std::size_t imageBytes = colourRow * static_cast<std::size_t>(picture.height) +
                                   (icon ? maskRow * static_cast<std::size_t>(picture.height) : 0);
    std::vector<uint8_t> out;
    put(out, 40, 4);
    put(out, static_cast<uint32_t>(picture.width), 4);
    put(out, static_cast<uint32_t>(icon ? 2 * picture.height : picture.height), 4);
    put(out, 1, 2);  // planes
    put(out, 4, 2);  // bits per pixel
    put(out, 0, 4);  // uncompressed
    put(out, static_cast<uint32_t>(imageBytes), 4);
    put(out, 2835, 4);  // 72 dots per inch, both ways
    put(out, 2835, 4);
    put(out, 16, 4);
    put(out, 0, 4);
    for (const auto& colour : kStandardColours) {
        out.push_back(colour[2]);
        out.push_back(colour[1]);
        out.push_back(colour[0]);
        out.push_back(0);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colourRow, 0);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t value = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<uint8_t>(x % 2 == 0 ? value << 4 : value);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    if (icon) {
        // Every pixel opaque: the mask is all zero bits.
        out.insert(out.end(), maskRow * static_cast<std::size_t>(picture.height), 0);
    }
    return out;
}

std::vector<uint8_t> fileBytes(const Picture& picture) {
    const std::vector<uint8_t> block = imageBlock(picture);
    std::vector<uint8_t> out;
    if (picture.kind == ArtKind::Bitmap) {
        constexpr uint32_t kHeaderBytes = 14;
        constexpr uint32_t kPixelOffset = kHeaderBytes + 40 + 16 * 4;
        put(out, 19778, 2);  // "BM"
        put(out, static_cast<uint32_t>(kHeaderBytes + block.size()), 4);
        put(out, 0, 4);
        put(out, kPixelOffset, 4);
    } else {
        put(out, 0, 2);  // reserved
        put(out, 1, 2);  // an icon
        put(out, 1, 2);  // one image
        out.push_back(static_cast<uint8_t>(picture.width));
        out.push_back(static_cast<uint8_t>(picture.height));
        out.push_back(16);  // colours
        out.push_back(0);
        put(out, 1, 2);  // planes
        put(out, 4, 2);  // bits per pixel
        put(out, static_cast<uint32_t>(block.size()), 4);
        put(out, 6 + 16, 4);  // the image right after the one directory entry
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: dovrin_artgen SOURCE.txt OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "dovrin_artgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        const std::vector<uint8_t> bytes = fileBytes(readPicture(in, argv[1]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::cerr << "dovrin_artgen: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const ArtError& error) {
        std::cerr << "dovrin_artgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
