/*
 * Splits a backup list in one pass into the lines that stay and a sequence of system entries, then
 * joins the two. Walk() takes the lines in list order and treats each by the section it stands in;
 * what it remembers of the last entry and the last line decides whether headers and actions go
 * along. Build() puts the system sequence, closed by a reset, right after the first [BACKUPLIST]
 * header. The strings are moved out of the caller's deque and back into it, so an object serves
 * for one Build().
 */
#include "operations/restore_order.h"

#include <optional>
#include <utility>
#include <vector>

#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"

namespace zz {

namespace {

enum class Section { kNone, kMedium, kAction, kList };

// The extension tests look at four characters from the line's first ".".
bool IsSystemExtension(std::string_view fromDot) {
  for (std::string_view extension : {".DES", ".ELE", ".SYS"}) {
    if (fromDot.starts_with(extension)) return true;
  }
  // ".MP" needs the end of the name behind it, so "P.MP 10" passes and "P.MPX" does not. The three
  // extensions above match as prefixes: ".DESIGN" counts as ".DES".
  if (!fromDot.starts_with(".MP")) return false;
  return fromDot.size() == 3 || fromDot[3] == ' ' || fromDot[3] == '\t';
}

class RestoreOrder {
 public:
  explicit RestoreOrder(std::deque<std::string>& lines) : lines_(lines) {}

  bool Build() {
    kept_.reserve(lines_.size());
    for (std::string& line : lines_) Walk(std::move(line));
    // With nothing moved, kept_ holds all lines in their old order and no header was added, so the
    // list comes back unchanged. The answer then depends only on a reset action in the list.
    if (system_.empty()) {
      RestoreKept();
      return resetSeen_;
    }
    system_.emplace_back(list_file::kAction);
    system_.emplace_back(list_file::kActionReset);
    // The kept lines that follow have lost their place behind their own [MEDIUM] section. When the
    // system entries end on disk 2 and the first other entry lies on disk 1, "Disk #1" must be
    // named again here.
    if (firstOtherMedium_ != systemMedium_) {
      system_.emplace_back(list_file::kMedium);
      system_.push_back(list_file::MediumLine(firstOtherMedium_));
    }
    system_.emplace_back(list_file::kBackupList);
    // Nothing before the first system entry moves, so its section's header stays.
    const size_t insertAt = *headerKept_ + 1;
    lines_.clear();
    for (size_t i = 0; i < insertAt; ++i) lines_.push_back(std::move(kept_[i]));
    for (std::string& line : system_) lines_.push_back(std::move(line));
    for (size_t i = insertAt; i < kept_.size(); ++i) lines_.push_back(std::move(kept_[i]));
    return true;
  }

 private:
  void Walk(std::string line) {
    if (line.starts_with('[')) section_ = Section::kNone;
    switch (section_) {
      case Section::kNone:
        if (line.starts_with(list_file::kMedium)) {
          section_ = Section::kMedium;
        } else if (line.starts_with(list_file::kAction)) {
          section_ = Section::kAction;
          actionHeaderKept_ = !lastEntryMoved_;
          if (lastEntryMoved_) {
            systemInList_ = false;
            return Move(std::move(line));
          }
        } else if (line.starts_with(list_file::kBackupList)) {
          section_ = Section::kList;
          if (lastEntryMoved_ && lastLineMoved_) {
            systemInList_ = true;
            return Move(std::move(line));
          }
          // Set once, at the first list header. An entry can move only after such a header, so the
          // index is there whenever system_ has entries.
          if (!lastEntryMoved_ && !headerKept_) headerKept_ = kept_.size();
        }
        return Keep(std::move(line));
      case Section::kMedium:
        medium_ = list_file::MediumNumberOfLine(line);
        section_ = Section::kNone;
        return Keep(std::move(line));
      case Section::kAction: {
        // The wait line is tested first, so a line counts as a wait or as a reset, not both. A
        // wait alone does not set resetSeen_.
        const bool wait = list_file::IsActionLine(line, list_file::kActionWaitAfterReset);
        const bool reset = !wait && list_file::IsActionLine(line, list_file::kActionReset);
        resetSeen_ = resetSeen_ || reset;
        if ((wait || reset) && lastEntryMoved_) return Move(std::move(line));
        // A line left behind by a moved [ACTION] header keeps a header of its own, so
        // that it does not end up read as an entry of the list before it.
        if (!actionHeaderKept_) {
          Keep(std::string(list_file::kAction));
          actionHeaderKept_ = true;
        }
        return Keep(std::move(line));
      }
      case Section::kList:
        if (IsSystemEntry(line)) {
          // Both branches leave the sequence inside a list section. The first entry of a list
          // without media needs neither: 0 equals 0, and the sequence starts behind a header.
          if (systemMedium_ != medium_) {
            AddMediumLines(medium_);
          } else if (!systemInList_) {
            // After a moved action the entry needs a list section again.
            system_.emplace_back(list_file::kBackupList);
            systemInList_ = true;
          }
          systemMedium_ = medium_;
          lastEntryMoved_ = true;
          return Move(std::move(line));
        }
        if (firstOtherMedium_ == 0) firstOtherMedium_ = medium_;
        lastEntryMoved_ = false;
        return Keep(std::move(line));
    }
  }

  void Keep(std::string line) {
    kept_.push_back(std::move(line));
    lastLineMoved_ = false;
  }
  void Move(std::string line) {
    system_.push_back(std::move(line));
    lastLineMoved_ = true;
  }
  void AddMediumLines(unsigned medium) {
    system_.emplace_back(list_file::kMedium);
    system_.push_back(list_file::MediumLine(medium));
    system_.emplace_back(list_file::kBackupList);
    systemInList_ = true;
  }
  void RestoreKept() {
    lines_.clear();
    for (std::string& line : kept_) lines_.push_back(std::move(line));
  }

  std::deque<std::string>& lines_;
  std::vector<std::string> kept_;
  std::vector<std::string> system_;
  Section section_ = Section::kNone;
  unsigned medium_ = 0;
  unsigned systemMedium_ = 0;
  unsigned firstOtherMedium_ = 0;
  // These two differ after a moved entry followed by a kept [MEDIUM] section: the first is still
  // true, the second false, and the next [BACKUPLIST] header stays.
  bool lastEntryMoved_ = false;
  bool lastLineMoved_ = false;
  bool resetSeen_ = false;
  bool actionHeaderKept_ = true;
  bool systemInList_ = true;  // the sequence goes in right after a [BACKUPLIST] header
  std::optional<size_t> headerKept_;
};

}  // namespace

bool IsSystemEntry(std::string_view entry) {
  if (entry.starts_with("SYS:")) return true;
  const size_t dot = entry.find('.');
  return dot != std::string_view::npos && IsSystemExtension(entry.substr(dot));
}

bool BuildRestoreOrder(std::deque<std::string>& lines) { return RestoreOrder(lines).Build(); }

bool BuildRestoreOrder() { return BuildRestoreOrder(TheReadList().lines); }

}  // namespace zz
