// Placeholder implementation; replaced by the real one.
#include "windows/window_manager.h"

namespace dovrin {

WindowManager::WindowManager(Machine& machine, SharedValues& values)
    : machine_(machine), values_(values) {}
void WindowManager::setDesktopEntry() {}
std::string WindowManager::backFileName(int) const { return ""; }
std::string WindowManager::frontFileName(int) const { return ""; }
void WindowManager::selectTopWindow() {}
void WindowManager::windowRequest(std::string_view, int16_t, int16_t, int16_t, int16_t, int16_t,
                                  std::string_view, int16_t) {}
void WindowManager::drawWindowFrame(int, int, int, int, int, int, std::string_view, int16_t) {}
bool WindowManager::saveWholeScreen() { return false; }
bool WindowManager::restoreWholeScreen() { return false; }
void WindowManager::drawText(int16_t, int16_t, std::string_view, int, int) {}
void WindowManager::toggleFullScreen() {}

}  // namespace dovrin
