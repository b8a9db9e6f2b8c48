#include "operations/add_list.h"

#include <new>

#include "charset/ascii_case.h"
#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/problem_report.h"
#include "link/keyboard_poll.h"
#include "operations/name_patterns.h"
#include "pcfiles/text_line.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// Lines are read whole, up to a bound, so that a tail never poses as a line of its
// own; a longer line (or an endless one, from a device) is reported and dropped.
constexpr size_t kLinePiece = 255;
// Tested only after a piece without a line end, so a line whose last piece carries it past the
// bound still counts as whole.
constexpr size_t kMaxLineLength = 64 * 1024;

enum class LineRead { kLine, kTooLong, kEnd };

// An overlong line is still read to its line end, which keeps the caller's line count right;
// `line` comes back empty then. A last line without a line end is still a line: kEnd means that
// not even one piece was read.
LineRead ReadWholeLine(dos::Stream& stream, std::string& line) {
  line.clear();
  bool tooLong = false;
  size_t dropped = 0;
  std::string piece;
  bool any = false;
  while (ReadTextLine(stream, piece, kLinePiece)) {
    any = true;
    if (!tooLong) line += piece;
    if (piece.back() == '\n') break;
    if (!tooLong && line.size() > kMaxLineLength) {
      tooLong = true;
      line.clear();
    }
    // Counts from the piece that crossed the bound and polls the keyboard once per 64 KiB dropped,
    // so an endless line can be stopped.
    if (tooLong && (dropped += piece.size()) >= kMaxLineLength) {
      dropped = 0;
      if (EscapePressed()) FatalExit(kResultAborted, {});
    }
  }
  if (!any) return LineRead::kEnd;
  return tooLong ? LineRead::kTooLong : LineRead::kLine;
}

// Stops after `wanted` tokens, so text behind them is ignored. A token that reaches the end of the
// line sets `i` to npos, which ends the next search at once.
std::vector<std::string> Tokens(std::string_view line, size_t wanted) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (tokens.size() < wanted) {
    i = line.find_first_not_of(" \t\n\r", i);
    if (i == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t\n\r", i);
    tokens.emplace_back(line.substr(i, end == std::string_view::npos ? end : end - i));
    i = end;
  }
  return tokens;
}

// The drive and directory part of a DOS path, with its last separator.
std::string_view DirectoryPart(std::string_view path) {
  // "D:A.TXT" has no separator and gives "D:"; a bare name gives an empty part.
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return path.substr(0, cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

// The name part without directory and extension.
std::string_view NamePart(std::string_view path) {
  // Only the last dot cuts: "D:LONG*.TXT" gives "LONG*", "A.B.C" gives "A.B".
  std::string_view file = path.substr(DirectoryPart(path).size());
  size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? file : file.substr(0, dot);
}

std::string LineText(const char* words, unsigned lineNumber) {
  return Cp437(words) + " " + std::to_string(lineNumber);
}

void ReportLine(std::string_view subject, const char* words, unsigned lineNumber) {
  // Only the fixed words are converted to CP437; the subject goes in byte for byte.
  std::string text = subject.empty() ? LineText(words, lineNumber)
                                     : std::string(subject) + " " + LineText(words, lineNumber);
  ReportProblem(ProblemKind::kError, text);
}

}  // namespace

AddListRead ReadAddList(std::string_view name, std::vector<AddListItem>& items, uint32_t& total) {
  total = 0;
  dos::FileSystem& files = dos::Files();
  std::unique_ptr<dos::Stream> list = files.Open(name, "rt");
  if (!list) {
    ReportProblem(ProblemKind::kError, "\nAddlist file " + std::string(name) + " not found");
    return AddListRead::kCannotOpen;
  }
  try {
    std::string line;
    for (unsigned lineNumber = 1;; ++lineNumber) {
      const LineRead read = ReadWholeLine(*list, line);
      if (read == LineRead::kEnd) break;
      if (read == LineRead::kTooLong) {
        ReportLine({}, "Zeile zu lang:", lineNumber);
        continue;
      }
      std::vector<std::string> tokens = Tokens(line, 2);
      if (tokens.empty() || tokens[0][0] == ';') continue;
      const std::string& source = tokens[0];
      if (tokens.size() < 2 || tokens[1][0] == ';') {
        ReportLine({}, "Kein Zieleintrag. Zeile:", lineNumber);
        continue;
      }
      const std::string target = AsciiUpperCase(tokens[1]);
      if (source.size() > kMaxNameLength || target.size() > kMaxNameLength) {
        ReportLine(source.size() > kMaxNameLength ? source : target, "zu lang. Zeile:",
                   lineNumber);
        continue;
      }
      // A control path separates its parts with backslashes only: a '/' would reach the
      // control as part of a name, or be read as a separator by a later run.
      if (target.find('/') != std::string::npos) {
        ReportLine(target, "kein Pfad der Steuerung. Zeile:", lineNumber);
        continue;
      }
      std::vector<dos::FoundFile> found = files.Find(source, 0);
      if (found.empty()) {
        ReportLine(source, "nicht gefunden. Zeile:", lineNumber);
        continue;
      }
      const bool nameHasStar = NamePart(source).find('*') != std::string_view::npos;
      std::string targetDirectory = target;
      std::string pattern;
      size_t lastBackslash = target.rfind('\\');
      if (lastBackslash != std::string::npos) {
        targetDirectory = target.substr(0, lastBackslash + 1);
        pattern = target.substr(lastBackslash + 1);
      }
      for (const dos::FoundFile& file : found) {
        AddListItem item;
        item.size = file.size;
        if (nameHasStar) {
          item.pcPath = std::string(DirectoryPart(source)) + file.name;
          // DOS hands out upper-case names; a host name may be lower case.
          item.target = AsciiUpperCase(targetDirectory + ApplyNamePattern(file.name, pattern));
        } else {
          item.pcPath = source;
          item.target = target;
        }
        // The archive keeps 79 characters of a name: a longer one could never be found
        // again under the name the lists give it.
        if (item.target.size() > kMaxNameLength) {
          ReportLine(item.target, "zu lang. Zeile:", lineNumber);
          continue;
        }
        // Sizes and offsets in the archive are 32 bits wide.
        if (file.size == UINT32_MAX) {
          ReportLine(item.pcPath, "zu groß (4 GByte). Zeile:", lineNumber);
          continue;
        }
        total += item.size;
        items.push_back(std::move(item));
      }
    }
  } catch (const std::bad_alloc&) {
    return AddListRead::kNoMemory;
  }
  return AddListRead::kRead;
}

}  // namespace zz
