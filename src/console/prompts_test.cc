/*
 * Checks the prompts from both ends: the answer each returns for scripted keys, and what the
 * screen showed meanwhile. The fixture supplies an empty key script and a recording screen in line
 * mode; UseWindow() switches to the window, and scoped objects replace the keys or the file system
 * for the rest of a block. A script that runs out counts as the end of input, which ends a prompt
 * instead of repeating it. The last tests cover a start from DISK1, where changing the directory
 * takes the place of the question.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/prompts.h"
#include "console/testing/console_fixture.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_file_system.h"
#include "platform/terminal/pc_key_codes.h"

namespace zz {
namespace {

using terminal::KeyCode;
using terminal::KeyFromByte;
using terminal::kEscapeKey;

using Prompts = ConsoleTest;

// Line mode prints each prompt line as "\n%s ", hence the newline in front and the blank at the
// end.
const char kMediumTwo[] = "\nDatenträger #2 einlegen. (W)eiter, (A)bbrechen: ";
const char kRestoreLines[] =
    "\nSystemdateien werden auf die Steuerung übertragen. "
    "\nUm die Systemeinstellungen wirksam werden zu lassen, "
    "\nwird ein QMX-Reset durchgeführt! "
    "\nÜbertragung starten? (J)a, (N)ein: ";

// The x is echoed before the question returns, while the function key has no character and echoes
// nothing, so two prompts follow each other directly. The w is compared in upper case but echoed
// as typed.
TEST_F(Prompts, MediumPromptTakesLowerCaseAndRepeatsOnOtherKeys) {
  keys_.Add(KeyFromByte('x'));
  keys_.Add(terminal::FunctionKey(1));
  keys_.Add(KeyFromByte('w'));
  EXPECT_EQ(AskForMedium(2), ContinueAnswer::kContinue);
  EXPECT_EQ(Lines(), std::string(kMediumTwo) + "x" + kMediumTwo + kMediumTwo + "w\n");
}

// The answers are compared as the numbers of their enums so that one table can hold three types.
// The same number differs in meaning: 1 is abort for a medium or the power cycle, but yes for the
// restore and overwrite for the archive.
TEST_F(Prompts, LineModeAnswers) {
  struct Case {
    const char* keys;
    std::function<int()> ask;
    int expected;
  } cases[] = {
      {"a", [] { return static_cast<int>(AskForMedium(1)); }, 1},
      {"A", [] { return static_cast<int>(AskForMedium(1)); }, 1},
      {"W", [] { return static_cast<int>(AskPowerCycle()); }, 0},
      {"qa", [] { return static_cast<int>(AskPowerCycle()); }, 1},
      {"j", [] { return static_cast<int>(AskRestoreConfirmation()); }, 1},
      {"N", [] { return static_cast<int>(AskRestoreConfirmation()); }, 5},
      {"J", [] { return static_cast<int>(AskOverwrite()); }, 1},
      {"wn", [] { return static_cast<int>(AskOverwrite()); }, 0},
      // Escape, as which the interrupt signals arrive, ends each with abort or no.
      {"x\x1b", [] { return static_cast<int>(AskForMedium(1)); }, 1},
      {"\x1b", [] { return static_cast<int>(AskPowerCycle()); }, 1},
      {"\x1b", [] { return static_cast<int>(AskRestoreConfirmation()); }, 5},
      {"\x1b", [] { return static_cast<int>(AskOverwrite()); }, 0},
  };
  for (const Case& c : cases) {
    terminal::ScriptedKeys keys{std::string_view(c.keys)};
    terminal::ScopedKeySource use(keys);
    EXPECT_EQ(c.ask(), c.expected) << c.keys;
    // Nothing may be left over: in "qa" the q has to be read and rejected before the a answers.
    EXPECT_EQ(keys.Remaining(), 0u) << c.keys;
  }
}

// A missing key is classified as kEnded, not as a wrong key, so the loop stops, and whatever is
// not the first key becomes the refusing answer.
TEST_F(Prompts, EndOfInputTakesTheAbortOrNoAnswer) {
  EXPECT_EQ(AskForMedium(3), ContinueAnswer::kAbort);
  EXPECT_EQ(AskPowerCycle(), ContinueAnswer::kAbort);
  EXPECT_EQ(AskRestoreConfirmation(), ConfirmAnswer::kNo);
  EXPECT_EQ(AskOverwrite(), OverwriteAnswer::kKeep);
  EXPECT_EQ(keys_.ReadsAfterEnd(), 4);  // one look each, no endless asking
}

// Only the questions whose yes cannot be taken back drop what was typed before them.
TEST_F(Prompts, DangerousQuestionsDropTheKeysTypedAhead) {
  struct Case {
    std::function<void()> ask;
    // Expected number of DiscardTypedAhead() calls, not of keys lost; the scripted keys of the
    // other tests survive a discard.
    int discards;
    bool autoConfirm = false;
  } cases[] = {
      {[] { AskOverwrite(); }, 1},
      {[] { AskRestoreConfirmation(); }, 1},
      {[] { AskPowerCycle(); }, 1},
      {[] { AskForMedium(2); }, 0},
      {[] { AskRestoreConfirmation(); }, 0, true},  // no key read
  };
  for (const Case& c : cases) {
    // Left empty on purpose: each question that reads a key meets the end of input and returns,
    // and its answer does not matter here.
    terminal::ScriptedKeys keys;
    terminal::ScopedKeySource use(keys);
    // Set in every round, since the program state carries over from one case to the next.
    Program().options.autoConfirm = c.autoConfirm;
    c.ask();
    EXPECT_EQ(keys.Discards(), c.discards);
  }
}

// The accepted keys come from the question's own text, (J)a and (N)ein, so y is a wrong key and
// brings back the three warning lines along with the question.
TEST_F(Prompts, RestoreConfirmationRepeatsAllFourLines) {
  keys_.Add(KeyFromByte('y'));
  keys_.Add(KeyFromByte('n'));
  EXPECT_EQ(AskRestoreConfirmation(), ConfirmAnswer::kNo);
  EXPECT_EQ(Lines(), std::string(kRestoreLines) + "y" + kRestoreLines + "n\n");
}

TEST_F(Prompts, OptionYConfirmsWithoutReadingAKey) {
  Program().options.autoConfirm = true;
  keys_.Add(KeyFromByte('n'));
  EXPECT_EQ(AskRestoreConfirmation(), ConfirmAnswer::kYes);
  // The J is taken from the question and printed as if typed, so the output reads like an answered
  // prompt.
  EXPECT_EQ(Lines(), std::string(kRestoreLines) + "J\n");
  EXPECT_EQ(keys_.Remaining(), 1u);
}

// Records what the window showed on the prompt row while a key was awaited.
class WatchingKeys : public terminal::KeySource {
 public:
  // The screen is held by reference and must outlive this object; the keys are copied.
  WatchingKeys(const terminal::RecordingScreen& screen, int row, std::string keys)
      : screen_(screen), row_(row), keys_(std::move(keys)) {}
  std::optional<KeyCode> Poll() override { return std::nullopt; }
  std::optional<KeyCode> Wait() override {
    // The row is captured before the key is handed out, because after the answer the separator
    // overwrites the question. Each wait adds one entry, so a repeated question shows up as a
    // second one.
    shown.push_back(Utf8FromCp437(screen_.Grid().RowText(row_)));
    attributes.push_back(screen_.Grid().AttributeAt(1, row_));
    if (next_ >= keys_.size()) return std::nullopt;
    return KeyFromByte(static_cast<uint8_t>(keys_[next_++]));
  }
  std::vector<std::string> shown;
  std::vector<uint8_t> attributes;

 private:
  const terminal::RecordingScreen& screen_;
  int row_;
  std::string keys_;
  size_t next_ = 0;
};

TEST_F(Prompts, WindowMediumPromptAsksOnThePromptRowThenDrawsTheSeparatorInBlue) {
  UseWindow(ScreenMode::kWindow15Rows);
  WatchingKeys keys(screen_, 15, "xw");
  terminal::ScopedKeySource use(keys);
  EXPECT_EQ(AskForMedium(4), ContinueAnswer::kContinue);
  const std::string question = "Datenträger #4 einlegen. (W)eiter, (A)bbrechen:";
  EXPECT_EQ(keys.shown, (std::vector<std::string>{question, question}));
  EXPECT_EQ(keys.attributes, (std::vector<uint8_t>{0xF1, 0xF1}));
  // The separator is 49 times 0xC4, the horizontal line of code page 437.
  EXPECT_EQ(Row(15), Utf8FromCp437(std::string(49, '\xC4')));
  EXPECT_EQ(AttributeAt(1, 15), 0x17);
  EXPECT_EQ(AttributeAt(49, 15), 0x17);
  // The medium prompt leaves its separator colour in force, unlike the power cycle and restore
  // prompts, which put the earlier attribute back.
  EXPECT_EQ(screen_.Attribute(), 0x17);
  EXPECT_TRUE(screen_.LineOutput().empty());  // no echo
}

TEST_F(Prompts, WindowPromptsRestoreTheAttributeInForceForTheSeparator) {
  UseWindow(ScreenMode::kWindow20Rows);
  // One script serves both prompts: x and j go to the restore question, a to the power cycle.
  WatchingKeys keys(screen_, 20, "xja");
  terminal::ScopedKeySource use(keys);
  EXPECT_EQ(AskRestoreConfirmation(), ConfirmAnswer::kYes);
  EXPECT_EQ(keys.shown.size(), 2u);
  EXPECT_EQ(keys.shown[0], "Übertragung starten? (J)a, (N)ein:");
  EXPECT_EQ(Row(10), "Systemdateien werden auf die Steuerung übertragen.");
  EXPECT_EQ(Row(11), "Um die Systemeinstellungen wirksam werden zu lassen,");
  EXPECT_EQ(Row(12), "wird ein QMX-Reset durchgeführt!");
  EXPECT_EQ(AttributeAt(1, 11), terminal::kDefaultAttribute);
  // The separator is drawn in the attribute saved before the question, here the default, and not
  // in the prompt's 0xF1.
  EXPECT_EQ(AttributeAt(1, 20), terminal::kDefaultAttribute);
  EXPECT_EQ(Row(20), Utf8FromCp437(std::string(49, '\xC4')));

  EXPECT_EQ(AskPowerCycle(), ContinueAnswer::kAbort);
  EXPECT_EQ(keys.attributes.back(), 0xF1);
  EXPECT_EQ(AttributeAt(1, 20), terminal::kDefaultAttribute);
}

// Covers both places of the refusal: a line of its own before the question in line mode, and row
// 14, just above the prompt row, in the 15-row window.
TEST_F(Prompts, AMediumAskedForAgainSaysItWasRefused) {
  keys_.Add(KeyFromByte('w'));
  EXPECT_EQ(AskForMedium(2, MediumAsk::kAgain), ContinueAnswer::kContinue);
  EXPECT_EQ(Lines(), std::string("\nFalscher Datenträger!") + kMediumTwo + "w\n");

  UseWindow(ScreenMode::kWindow15Rows);
  WatchingKeys keys(screen_, 14, "a");
  terminal::ScopedKeySource use(keys);
  EXPECT_EQ(AskForMedium(3, MediumAsk::kAgain), ContinueAnswer::kAbort);
  EXPECT_EQ(keys.shown, std::vector<std::string>{"Falscher Datenträger!"});
  EXPECT_EQ(keys.attributes, std::vector<uint8_t>{0xF1});
  EXPECT_EQ(Row(14), "");  // gone with the answer, in the screen's colours
  EXPECT_EQ(AttributeAt(1, 14), terminal::kDefaultAttribute);
  // Blanking the refusal puts the attribute back first; the 0x17 comes from the separator drawn
  // after it.
  EXPECT_EQ(screen_.Attribute(), 0x17);
}

// The n stays unread in both halves; had the question been asked, it would have kept the archive.
TEST_F(Prompts, WindowModeOverwritesWithoutAsking) {
  UseWindow(ScreenMode::kWindow15Rows);
  keys_.Add(KeyFromByte('n'));
  EXPECT_EQ(AskOverwrite(), OverwriteAnswer::kOverwrite);
  EXPECT_EQ(keys_.Remaining(), 1u);
  // Also where no window could be shown: option W is what a script relies on.
  screen_.RefuseWindows(terminal::WindowOpening::kNoTerminal);
  // The window is refused this time, yet the option still says window mode, and AskOverwrite()
  // goes by the option rather than by what is on the screen.
  UseWindow(ScreenMode::kWindow15Rows);
  EXPECT_EQ(AskOverwrite(), OverwriteAnswer::kOverwrite);
  EXPECT_EQ(keys_.Remaining(), 1u);
}

TEST_F(Prompts, WindowPromptAtEndOfInputAborts) {
  UseWindow(ScreenMode::kWindow15Rows);
  EXPECT_EQ(AskForMedium(2), ContinueAnswer::kAbort);
  // Even without an answer the separator replaces the question.
  EXPECT_EQ(AttributeAt(1, 15), 0x17);
}

// Remembers directory changes instead of making them.
class DirectoryRecorder : public dos::FileSystemWrapper {
 public:
  DirectoryRecorder() : FileSystemWrapper(dos::TheHostFileSystem()) {}
  bool ChangeDirectory(std::string_view path) override {
    changes.emplace_back(path);
    // The caller ignores this result and goes on, so false does not turn the answer into an abort.
    return false;
  }
  std::vector<std::string> changes;
};

// The last two characters of the program directory, the 1 and the backslash, give way to the
// medium's number: "C:\ZZ\DISK1\" becomes "C:\ZZ\DISK2". Medium 12 checks the branch for numbers
// above 9.
TEST_F(Prompts, StartedFromDisk1EachMediumIsItsOwnDirectoryWithoutPrompt) {
  DirectoryRecorder files;
  dos::ScopedFileSystem use(files);
  Program().options.disk1Directory = true;
  Program().programDirectory = "C:\\ZZ\\DISK1\\";
  EXPECT_EQ(AskForMedium(2), ContinueAnswer::kContinue);
  EXPECT_EQ(AskForMedium(9), ContinueAnswer::kContinue);
  EXPECT_EQ(AskForMedium(12), ContinueAnswer::kContinue);
  EXPECT_EQ(files.changes,
            (std::vector<std::string>{"C:\\ZZ\\DISK2", "C:\\ZZ\\DISK9", "C:\\ZZ\\DISK12"}));
  EXPECT_TRUE(screen_.LineOutput().empty()) << "no prompt";
}

// A medium asked for again was not in its directory: without a prompt the run would
// ask forever. Escape stops the asking at any time.
TEST_F(Prompts, StartedFromDisk1AMediumAskedForAgainIsPromptedAndEscapeStops) {
  DirectoryRecorder files;
  dos::ScopedFileSystem use(files);
  Program().options.disk1Directory = true;
  Program().programDirectory = "C:\\ZZ\\DISK1\\";
  EXPECT_EQ(AskForMedium(2), ContinueAnswer::kContinue);
  // Added only after the first call, which looks through the waiting keys for Escape and would
  // have dropped the w.
  keys_.Add(KeyFromByte('w'));
  EXPECT_EQ(AskForMedium(2), ContinueAnswer::kContinue);
  EXPECT_EQ(Lines(), std::string(kMediumTwo) + "w\n");
  // The second request for medium 2 finds it remembered as the current directory, so it asks and
  // makes no further change.
  EXPECT_EQ(files.changes, std::vector<std::string>{"C:\\ZZ\\DISK2"});

  terminal::ScriptedKeys escape{kEscapeKey};
  terminal::ScopedKeySource useEscape(escape);
  EXPECT_EQ(AskForMedium(3), ContinueAnswer::kAbort);
  // Escape is looked for before the change, so medium 3 never reaches the list.
  EXPECT_EQ(files.changes.size(), 1u);
}

}  // namespace
}  // namespace zz
