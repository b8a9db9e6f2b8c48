#include "console/prompts.h"

#include <optional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "console/console_state.h"
#include "console/console_texts.h"
#include "console/prompt_keys.h"
#include "platform/dos/dos_files.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace zz {

using console::PromptAnswer;
using console::Screen;

namespace {

constexpr uint8_t kPromptAttribute = 0xF1;
constexpr uint8_t kAfterMediumAttribute = 0x17;

const console_texts::Texts& T() { return console_texts::Get(); }

// Before a question whose yes cannot be taken back.
void DropTypedAhead() { terminal::Keys().DiscardTypedAhead(); }

// Line mode: prints `lines`, each as "\n%s ", reads a key with echo; again on a wrong
// key. The keys are those of the last line.
PromptAnswer AskInLines(const std::vector<std::string>& lines) {
  console::PromptKeys keys = console::KeysOfPrompt(lines.back());
  PromptAnswer answer;
  do {
    for (const std::string& line : lines) {
      Screen().Write(Format(console_texts::kPromptLineFormat, line.c_str()));
    }
    std::optional<terminal::KeyCode> key = terminal::Keys().Wait();
    Screen().Write(console::EchoOf(key));
    answer = console::Classify(key, keys);
  } while (answer == PromptAnswer::kOther);
  Screen().Write("\n");
  return answer;
}

// Window mode: the question in the prompt attribute on the prompt row, a key without
// echo; again on a wrong key. `warning` lines go to rows 10 to 12 first. A window lost
// to a resize asks on in line mode, with `lines`.
PromptAnswer AskInWindow(const std::vector<std::string>& lines, bool withWarning) {
  const std::string& question = lines.back();
  console::PromptKeys keys = console::KeysOfPrompt(question);
  PromptAnswer answer;
  do {
    if (!console::InWindow()) return AskInLines(lines);
    if (withWarning) {
      for (int i = 0; i < 3; ++i) console::WriteAt(1, 10 + i, T().restoreWarning[i]);
    }
    Screen().SetAttribute(kPromptAttribute);
    Screen().MoveTo(1, console::PromptRow());
    Screen().WriteAttributed(question);
    answer = console::Classify(terminal::Keys().Wait(), keys);
  } while (answer == PromptAnswer::kOther);
  return answer;
}

void WriteSeparator(uint8_t attribute) {
  if (!console::InWindow()) return;
  Screen().SetAttribute(attribute);
  Screen().MoveTo(1, console::PromptRow());
  Screen().WriteAttributed(T().separator);
}

// Started from ...DISK1\: each medium is the directory of its number beside it.
void ChangeToMediumDirectory(unsigned medium) {
  std::string directory = Program().programDirectory;
  if (directory.size() < 2) return;
  directory.resize(directory.size() - 2);
  // Media 1 to 9 are named by their digit; from 10 on the number is written out in full,
  // since the character after '9' is ':', which no directory name may hold.
  directory += medium <= 9 ? std::string(1, static_cast<char>('0' + medium))
                           : std::to_string(medium);
  dos::Files().ChangeDirectory(directory);  // a missing directory shows at the next open
}

// True when the operator pressed Escape (or a signal came); other keys are dropped.
bool EscapeWaiting() {
  while (std::optional<terminal::KeyCode> key = terminal::Keys().Poll()) {
    if (terminal::KeyChar(*key) == terminal::kEscape) return true;
  }
  return false;
}

// The first key of a prompt is its "go on" or "yes"; any other answer, the end of the
// input included, is the other.
ContinueAnswer Continuation(PromptAnswer answer) {
  return answer == PromptAnswer::kFirst ? ContinueAnswer::kContinue : ContinueAnswer::kAbort;
}
ConfirmAnswer Confirmation(PromptAnswer answer) {
  return answer == PromptAnswer::kFirst ? ConfirmAnswer::kYes : ConfirmAnswer::kNo;
}

// Says that the medium inserted was refused: a line before the prompt, or the row above
// the window's prompt row.
void ShowMediumRefused() {
  if (!console::InWindow()) {
    Screen().Write(Format(console_texts::kNewLineFormat, T().wrongMedium.c_str()));
    return;
  }
  Screen().SetAttribute(kPromptAttribute);
  Screen().MoveTo(1, console::PromptRow() - 1);
  Screen().WriteAttributed(T().wrongMedium);
}

// Blanks the refusal once answered, in the screen's own colours; the attribute in force
// stays.
void ClearMediumRefused() {
  if (!console::InWindow()) return;
  const uint8_t attribute = Screen().Attribute();
  Screen().SetAttribute(terminal::kDefaultAttribute);
  Screen().MoveTo(1, console::PromptRow() - 1);
  Screen().WriteAttributed(std::string(T().wrongMedium.size(), ' '));
  Screen().SetAttribute(attribute);
}

}  // namespace

ContinueAnswer AskForMedium(unsigned medium, MediumAsk ask) {
  if (Program().options.disk1Directory) {
    // A medium asked for again was not in its directory: the operator is asked instead
    // of a loop without end. Escape stops the changing too.
    if (console::State().mediumDirectory != medium) {
      if (EscapeWaiting()) return ContinueAnswer::kAbort;
      ChangeToMediumDirectory(medium);
      console::State().mediumDirectory = medium;
      return ContinueAnswer::kContinue;
    }
  }
  std::string question = Format(T().insertMedium.c_str(), medium);
  if (ask == MediumAsk::kAgain) ShowMediumRefused();
  if (!console::InWindow()) return Continuation(AskInLines({question}));
  PromptAnswer answer = AskInWindow({question}, false);
  if (ask == MediumAsk::kAgain) ClearMediumRefused();
  WriteSeparator(kAfterMediumAttribute);
  return Continuation(answer);
}

ContinueAnswer AskPowerCycle() {
  DropTypedAhead();
  if (!console::InWindow()) return Continuation(AskInLines({T().powerCycle}));
  uint8_t saved = Screen().Attribute();
  PromptAnswer answer = AskInWindow({T().powerCycle}, false);
  WriteSeparator(saved);
  return Continuation(answer);
}

ConfirmAnswer AskRestoreConfirmation() {
  const console_texts::Texts& t = T();
  bool automatic = Program().options.autoConfirm;
  if (!automatic) DropTypedAhead();
  if (!console::InWindow()) {
    std::vector<std::string> lines(t.restoreWarning.begin(), t.restoreWarning.end());
    lines.push_back(t.restoreQuestion);
    if (!automatic) return Confirmation(AskInLines(lines));
    for (const std::string& line : lines) {
      Screen().Write(Format(console_texts::kPromptLineFormat, line.c_str()));
    }
    Screen().Write(std::string(1, console::KeysOfPrompt(t.restoreQuestion).first) + "\n");
    return ConfirmAnswer::kYes;
  }
  uint8_t saved = Screen().Attribute();
  PromptAnswer answer = PromptAnswer::kFirst;
  console::State().restoreWarningShown = true;
  if (automatic) {
    for (int i = 0; i < 3; ++i) console::WriteAt(1, 10 + i, t.restoreWarning[i]);
  } else {
    std::vector<std::string> lines(t.restoreWarning.begin(), t.restoreWarning.end());
    lines.push_back(t.restoreQuestion);
    answer = AskInWindow(lines, true);
  }
  WriteSeparator(saved);
  return Confirmation(answer);
}

OverwriteAnswer AskOverwrite() {
  // Option W overwrites without asking, also where the window gave way to line mode:
  // a script that gives W relies on that.
  if (Program().WindowMode()) return OverwriteAnswer::kOverwrite;
  DropTypedAhead();
  return AskInLines({T().overwriteQuestion}) == PromptAnswer::kFirst ? OverwriteAnswer::kOverwrite
                                                                     : OverwriteAnswer::kKeep;
}

ConfirmAnswer AskReplaceWithIncompleteBackup() {
  const std::string& question = T().replaceIncompleteQuestion;
  if (Program().options.autoConfirm) {
    if (!console::InWindow()) {
      Screen().Write(Format(console_texts::kPromptLineFormat, question.c_str()) +
                     std::string(1, console::KeysOfPrompt(question).first) + "\n");
    }
    return ConfirmAnswer::kYes;
  }
  if (!console::InWindow()) return Confirmation(AskInLines({question}));
  const uint8_t saved = Screen().Attribute();
  const PromptAnswer answer = AskInWindow({question}, false);
  WriteSeparator(saved);
  return Confirmation(answer);
}

}  // namespace zz
