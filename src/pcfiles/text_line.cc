/*
 * Reads lines of text and drops a Ctrl-Z that is the last byte of the file.
 */
#include "pcfiles/text_line.h"

namespace zz {

namespace {

constexpr char kEndOfFileMark = 0x1A;

// AtEnd reports only an end already met, so this reads one character ahead and seeks back.
bool AtEndOfFile(dos::Stream& stream) {
  if (stream.AtEnd()) return true;
  const int64_t position = stream.Tell();
  if (stream.ReadChar() < 0) return stream.AtEnd();
  stream.Seek(position, dos::SeekFrom::kStart);
  return false;
}

}  // namespace

bool ReadTextLine(dos::Stream& stream, std::string& line, size_t maxChars) {
  if (!stream.ReadLine(line, maxChars)) return false;
  if (line.back() == kEndOfFileMark && AtEndOfFile(stream)) line.pop_back();
  return !line.empty();
}

}  // namespace zz
