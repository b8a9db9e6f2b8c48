// The four prompts. Each accepts the two keys named in its text (upper-cased); any
// other key asks again. Escape (an interrupt signal too), or the end of the input,
// gives the abort or no answer instead of a wait that nothing ends.
#pragma once

namespace zz {

// 0 continue, 1 abort.
int AskForMedium(unsigned medium);
// 0 continue, 1 abort.
int AskPowerCycle();
// 1 yes, 5 no.
int AskRestoreConfirmation();
// 1 overwrite, 0 keep.
int AskOverwrite();

}  // namespace zz
