// The two usage screens of the command line.
#pragma once

namespace zz {

// Clears the screen and prints usage screen 1 (ordinary options) or 2 (rarely used).
void ShowUsage(int screen);

}  // namespace zz
