// The emulated PC as one object: its devices, wired to each other and, through one link, to
// one host.
#pragma once

#include <filesystem>

#include "machine/clock.h"
#include "machine/display_device.h"
#include "machine/dos_services.h"
#include "machine/frame_presenter.h"
#include "machine/host_link.h"
#include "machine/input_port.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/sound_device.h"

namespace dovrin {

class Machine {
public:
    // driveRoot: the host folder mounted as drive C:.
    Machine(Host& realHost, std::filesystem::path driveRoot)
        : host(realHost),
          input(host),
          clock(input),
          keyboard(input),
          mouse(input),
          dos(host, std::move(driveRoot)),
          display(clock, dos),
          sound(host, clock),
          frames(host, display, mouse, input) {
        clock.setWaitObserver(&frames);
    }

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    HostLink host;  // the host, as every device reaches it
    InputPort input;
    Clock clock;
    Keyboard keyboard;
    MouseDriver mouse;
    DosServices dos;
    DisplayDevice display;
    SoundDevice sound;
    FramePresenter frames;
};

}  // namespace dovrin
