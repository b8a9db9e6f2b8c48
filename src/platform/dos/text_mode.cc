#include "platform/dos/text_mode.h"

#include <cstring>

namespace zz::dos {

size_t FoldLineEnds(char* data, size_t size) {
  char* const end = data + size;
  char* cr = static_cast<char*>(std::memchr(data, '\r', size));
  if (cr == nullptr) return size;
  char* out = cr;
  const char* in = cr;
  while (in < end) {
    // `in` is at a CR.
    if (in + 1 < end && in[1] == '\n') ++in;  // drop the CR, keep the LF with the run
    const char* next = in + 1 < end
                           ? static_cast<const char*>(std::memchr(in + 1, '\r', end - in - 1))
                           : nullptr;
    const char* runEnd = next != nullptr ? next : end;
    std::memmove(out, in, runEnd - in);
    out += runEnd - in;
    in = runEnd;
  }
  return out - data;
}

}  // namespace zz::dos
