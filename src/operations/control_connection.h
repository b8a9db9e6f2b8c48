// The connection to the control for a run: open the link, identify the control and log
// in twice ("INSPECT" for its parameters and version, then "FILESYS" for the files),
// select the directory to work on, wait with Escape, log in again after a reset or a
// link failure, and log out at the end. Failures the run cannot survive end it here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zz {

// NC software that takes no large-block command, compared on their first 9 characters.
inline constexpr std::array<std::string_view, 8> kKnownSoftwareTable = {
    "517302 06", "517302 07", "517302 08", "517302 09",
    "517303 06", "517303 07", "517303 08", "517303 09",
};

// Returns when the link is open and both logins are done; every failure ends the run.
void Connect();

// Changes to `ControlPath`, reads the drive information and takes the control's
// current path and attribute masks from it. A failure ends the run.
void CheckControlPath();

// Waits until `seconds` have passed (once more than that many whole seconds of 18 ticks
// have gone) or Escape is pressed, whichever comes first; other keys are dropped.
// kStopSignal: Escape once a stop signal (SIGINT, SIGTERM, SIGHUP) has come, which asks
// for the end of the run where Escape alone may only cut the wait short.
enum class WaitEnd { kElapsed = 0, kEscape = 1, kStopSignal = 2 };
WaitEnd WaitOrEscape(uint32_t seconds);

// Logs in as "FILESYS" again after a pause, twice at most: true when logged in, false
// when both failed or Escape was pressed.
bool Relogin();

// Logs out of both logins and closes the link; failures are reported.
void Disconnect();

}  // namespace zz
