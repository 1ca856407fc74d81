// Placeholder implementation; replaced by the real one.
#include "desktop/config_table.h"

namespace dovrin {

double ConfigTable::number(int) const { return 0; }

}  // namespace dovrin
