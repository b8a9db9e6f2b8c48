// The protocol of a run, collected in memory as text pieces (CP437) and written once at
// the end. By convention every piece but the first begins with a line break, so that
// the file is the pieces written back to back. One per run (`Protocol()`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class ProtocolList {
 public:
  // Appends a private copy of `text`. Returns 0 (1 would mean out of memory).
  int Append(std::string_view text);
  // Replaces the piece after the first "\n[TARGETSIZE]" piece by "\n%lu Byte".
  void SetFinalTargetSize(uint32_t bytes);
  const std::vector<std::string>& Pieces() const { return pieces_; }
  void Clear() { pieces_.clear(); }

 private:
  std::vector<std::string> pieces_;
};

ProtocolList& Protocol();

inline int AppendProtocolLine(std::string_view text) { return Protocol().Append(text); }

// A protocol piece of one line: the line break that begins it, then the line.
inline std::string LinePiece(std::string_view line) {
  std::string piece = "\n";
  piece += line;
  return piece;
}
inline void SetFinalTargetSize(uint32_t bytes) { Protocol().SetFinalTargetSize(bytes); }

}  // namespace zz
