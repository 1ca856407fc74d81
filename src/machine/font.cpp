// Row look-up in the generated font tables.
#include "machine/font.h"

#include "machine/font_tables.h"

namespace dovrin {

namespace {

uint8_t glyphRow(const uint8_t* rows, int height, int code, int row) {
    // Row 8 of an 8-high glyph would otherwise read row 0 of the next code.
    if (code < 0 || code >= fonttables::glyphCount || row < 0 || row >= height) {
        return 0;
    }
    // Code 65, row 2 is byte 522 at height 8.
    return rows[code * height + row];
}

}  // namespace

uint8_t romFontRow(int code, int row) {
    return glyphRow(fonttables::smallRows.data(), fonttables::smallHeight, code, row);
}

uint8_t tallFontRow(int code, int row) {
    // The height must belong to the same table, being both stride and row limit.
    return glyphRow(fonttables::tallRows.data(), fonttables::tallHeight, code, row);
}

}  // namespace dovrin
