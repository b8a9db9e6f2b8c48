/*
 * Shows progress as the run's total plus the current file's bytes, then polls for Escape.
 */
#include "services/file_transfer.h"

#include "common/program_state.h"
#include "console/status_display.h"
#include "link/block_link.h"

namespace zz {

bool TransferProgress(uint32_t bytesOfFile) {
  ShowProgress(Program().transferredSize + bytesOfFile);
  return TheLinkPort().EscapePressed();
}

}  // namespace zz
