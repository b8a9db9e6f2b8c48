// The four prompts. Each accepts the two keys named in its text (upper-cased); any
// other key asks again. Escape (an interrupt signal too), or the end of the input,
// gives the abort or no answer instead of a wait that nothing ends.
#pragma once

namespace zz {

enum class ContinueAnswer { kContinue = 0, kAbort = 1 };
enum class ConfirmAnswer { kYes = 1, kNo = 5 };
enum class OverwriteAnswer { kKeep = 0, kOverwrite = 1 };

ContinueAnswer AskForMedium(unsigned medium);
ContinueAnswer AskPowerCycle();
ConfirmAnswer AskRestoreConfirmation();
OverwriteAnswer AskOverwrite();

}  // namespace zz
