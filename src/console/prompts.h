// The four prompts. Each accepts the two keys named in its text (upper-cased); any
// other key asks again. Escape (an interrupt signal too), or the end of the input,
// gives the abort or no answer instead of a wait that nothing ends.
//
// The questions whose yes cannot be taken back (overwrite the archive, send system files
// and reset the control, go on after the power cycle) first drop the keys typed on a
// terminal before they appeared, so only a key pressed after the question answers it.
#pragma once

namespace zz {

enum class ContinueAnswer { kContinue = 0, kAbort = 1 };
enum class ConfirmAnswer { kYes = 1, kNo = 5 };
enum class OverwriteAnswer { kKeep = 0, kOverwrite = 1 };

// Why a medium is asked for: the first time, or again after the one inserted was not it
// (no archive, another one, or not the part wanted), which the prompt then says.
enum class MediumAsk { kFirst, kAgain };

ContinueAnswer AskForMedium(unsigned medium, MediumAsk ask = MediumAsk::kFirst);
ContinueAnswer AskPowerCycle();
ConfirmAnswer AskRestoreConfirmation();
OverwriteAnswer AskOverwrite();
// A backup that left files out is to replace a whole one: asked in both screen modes;
// option Y answers yes.
ConfirmAnswer AskReplaceWithIncompleteBackup();

}  // namespace zz
