/*
 * Collects the protocol's pieces and lets the size estimate be replaced once the real size is
 * known.
 */
#include "common/protocol_list.h"

#include <new>

#include "base/run_state.h"

namespace zz {

int ProtocolList::Append(std::string_view text) {
  try {
    pieces_.emplace_back(text);
  } catch (const std::bad_alloc&) {
    return 1;  // the piece is dropped and the run goes on
  }
  return 0;
}

void ProtocolList::SetFinalTargetSize(uint32_t bytes) {
  // Written as i + 1 because size() - 1 would wrap on an empty list.
  for (size_t i = 0; i + 1 < pieces_.size(); ++i) {
    if (pieces_[i] == "\n[TARGETSIZE]") {
      pieces_[i + 1] = LinePiece(std::to_string(bytes) + " Byte");
      return;
    }
  }
}

ProtocolList& Protocol() { return OnePerRun<ProtocolList>(); }

}  // namespace zz
