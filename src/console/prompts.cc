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

namespace zz {

using console::PromptAnswer;
using console::Screen;

namespace {

constexpr uint8_t kPromptAttribute = 0xF1;
constexpr uint8_t kAfterMediumAttribute = 0x17;

const console_texts::Texts& T() { return console_texts::Get(); }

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
// echo; again on a wrong key. `warning` lines go to rows 10 to 12 first.
PromptAnswer AskInWindow(const std::string& question, bool withWarning) {
  console::PromptKeys keys = console::KeysOfPrompt(question);
  PromptAnswer answer;
  do {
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

}  // namespace

int AskForMedium(unsigned medium) {
  if (Program().HasOption(kOptDisk1Directory)) {
    // A medium asked for again was not in its directory: the operator is asked instead
    // of a loop without end. Escape stops the changing too.
    if (console::State().mediumDirectory != medium) {
      if (EscapeWaiting()) return 1;
      ChangeToMediumDirectory(medium);
      console::State().mediumDirectory = medium;
      return 0;
    }
  }
  std::string question = Format(T().insertMedium.c_str(), medium);
  if (!console::InWindow()) return AskInLines({question}) == PromptAnswer::kFirst ? 0 : 1;
  PromptAnswer answer = AskInWindow(question, false);
  WriteSeparator(kAfterMediumAttribute);
  return answer == PromptAnswer::kFirst ? 0 : 1;
}

int AskPowerCycle() {
  if (!console::InWindow()) return AskInLines({T().powerCycle}) == PromptAnswer::kFirst ? 0 : 1;
  uint8_t saved = Screen().Attribute();
  PromptAnswer answer = AskInWindow(T().powerCycle, false);
  WriteSeparator(saved);
  return answer == PromptAnswer::kFirst ? 0 : 1;
}

int AskRestoreConfirmation() {
  const console_texts::Texts& t = T();
  bool automatic = Program().HasOption(kOptAutoConfirm);
  if (!console::InWindow()) {
    std::vector<std::string> lines(t.restoreWarning.begin(), t.restoreWarning.end());
    lines.push_back(t.restoreQuestion);
    if (!automatic) return AskInLines(lines) == PromptAnswer::kFirst ? 1 : 5;
    for (const std::string& line : lines) {
      Screen().Write(Format(console_texts::kPromptLineFormat, line.c_str()));
    }
    Screen().Write(std::string(1, console::KeysOfPrompt(t.restoreQuestion).first) + "\n");
    return 1;
  }
  uint8_t saved = Screen().Attribute();
  PromptAnswer answer = PromptAnswer::kFirst;
  if (automatic) {
    for (int i = 0; i < 3; ++i) console::WriteAt(1, 10 + i, t.restoreWarning[i]);
  } else {
    answer = AskInWindow(t.restoreQuestion, true);
  }
  WriteSeparator(saved);
  return answer == PromptAnswer::kFirst ? 1 : 5;
}

int AskOverwrite() {
  if (console::InWindow()) return 1;
  return AskInLines({T().overwriteQuestion}) == PromptAnswer::kFirst ? 1 : 0;
}

}  // namespace zz
