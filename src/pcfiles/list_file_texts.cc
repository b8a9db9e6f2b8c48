/*
 * Formats values as single lines of list or protocol text and parses some of those lines back. The
 * archive mark is strict: its writer and its parser share the same two text constants, and the
 * parser eats the line from the left, text, number, text, number, and gives no mark when anything
 * but blanks or a line end is left over. The readers of medium, action and wait lines are lenient
 * instead and fall back to 0, false or a default. No function keeps state between calls.
 */
#include "pcfiles/list_file_texts.h"

#include "charset/ascii_case.h"
#include "common/decimal_number.h"

namespace zz::list_file {

std::string ListEntryLine(std::string_view controlPath, uint32_t size) {
  return std::string(controlPath).append(kEntrySeparator) + std::to_string(size);
}

bool IsListablePath(std::string_view path) {
  if (path.find_first_of("\r\n") != std::string_view::npos) return false;
  // Leading blanks are skipped because the list reader trims them: " [ACTION]" would still open a
  // section. A path that is empty or only blanks is refused too.
  const size_t first = path.find_first_not_of(" \t");
  return first != std::string_view::npos && path[first] != '[' && path[first] != ';';
}

std::string MediumLine(unsigned medium) { return "Disk #" + std::to_string(medium); }

std::string ByteCountLine(uint32_t bytes) { return std::to_string(bytes) + " Byte"; }

std::string KiloByteEstimateLine(uint32_t bytes) {
  return std::to_string(bytes >> 10) + " kByte (approx.)";
}

std::string OverrunLine(int overruns) { return "Overrun: " + std::to_string(overruns); }

std::string BlockRetryLine(int retries) { return "Block retry: " + std::to_string(retries); }

std::string PcFilesFromLine(std::string_view addListName) {
  return "PC files from " + std::string(addListName);
}

std::string CommentLine(std::string_view text) { return "; " + std::string(text); }

namespace {
constexpr std::string_view kMarkStart = "; Archive: ";
constexpr std::string_view kMarkMiddle = " Byte, directory at ";

// The decimal digits at the start of `text`, consumed; none without a digit or when
// they do not fit.
std::optional<uint64_t> TakeNumber(std::string_view& text) {
  uint64_t number = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before the multiplication so that number * 10 + 9 cannot wrap: the largest number let
    // through, 1844674407370955160, gives at most 18446744073709551609.
    if (number > (UINT64_MAX - 9) / 10) return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  text.remove_prefix(i);
  return number;
}
}  // namespace

std::string ArchiveMarkLine(const ArchiveMark& mark) {
  return std::string(kMarkStart) + std::to_string(mark.length) + std::string(kMarkMiddle) +
         std::to_string(mark.directoryOffset);
}

std::optional<ArchiveMark> ArchiveMarkOfLine(std::string_view line) {
  // A NUL ends the text, as for every reader of a list: what a lost write leaves behind
  // the last line is no part of it.
  line = line.substr(0, line.find('\0'));
  if (!line.starts_with(kMarkStart)) return std::nullopt;
  line.remove_prefix(kMarkStart.size());
  const std::optional<uint64_t> length = TakeNumber(line);
  if (!length || !line.starts_with(kMarkMiddle)) return std::nullopt;
  line.remove_prefix(kMarkMiddle.size());
  const std::optional<uint64_t> offset = TakeNumber(line);
  // Has to come before the cast below, which would turn 4294967296 into 0.
  if (!offset || *offset > UINT32_MAX) return std::nullopt;
  if (line.find_first_not_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  return ArchiveMark{*length, static_cast<uint32_t>(*offset)};
}

unsigned MediumNumberOfLine(std::string_view line) {
  size_t hash = line.find('#');
  return hash == std::string_view::npos ? 0 : ReadUnsignedDecimal(line.substr(hash + 1));
}

bool IsActionLine(std::string_view line, std::string_view keyword) {
  return line.size() >= keyword.size() &&
         EqualIgnoringAsciiCase(line.substr(0, keyword.size()), keyword);
}

uint16_t WaitAfterResetSeconds(std::string_view line) {
  constexpr uint16_t kDefaultSeconds = 60;
  // The keyword has 14 characters and one separator of any kind follows, so the number is read
  // from index 15.
  const size_t start = kActionWaitAfterReset.size() + 1;
  // A bare keyword is 14 long, where substr(15) would throw, hence the length test.
  uint32_t seconds = line.size() > start ? ReadUnsignedDecimal(line.substr(start)) : 0;
  return seconds == 0 ? kDefaultSeconds : static_cast<uint16_t>(seconds);
}

}  // namespace zz::list_file
