#include "operations/file_classification.h"

#include "common/program_state.h"
#include "services/login_telegrams.h"

namespace zz {

namespace {

// True when at least one bit of the mask is set, so needing two features takes two calls, as in
// BothFeatures.
bool Has(uint32_t feature) { return (Program().controlFeatureFlags & feature) != 0; }
bool BothFeatures() { return Has(kFeaturePacking) && Has(kFeatureBinary); }
bool Contains(std::string_view path, std::string_view text) {
  return path.find(text) != std::string_view::npos;
}

TransferKind BinaryIfSupported() {
  return Has(kFeatureBinary) ? TransferKind::kBinary : TransferKind::kUnsupported;
}

// Whether a "SYS:" file belongs to the selection of the options.
bool SystemFileSelected(std::string_view path) {
  const ProgramState& program = Program();
  if (program.options.altSystemFiles) {
    return path == "SYS:\\CYCLE.SYS" || path.starts_with("SYS:\\LANGUAGE") ||
           path.starts_with("SYS:\\PXCYC");
  }
  return path == "SYS:\\NCPATH.SYS" || path == "SYS:\\NCDATA.SYS" || path == "SYS:\\TIMES.SYS" ||
         program.options.noSystemFilter;
}

}  // namespace

bool BackupSaves(TransferKind kind) {
  return kind == TransferKind::kText || kind == TransferKind::kBinary ||
         kind == TransferKind::kPacked;
}

bool BackupIsPacked() { return BothFeatures() && Program().options.compress; }

bool NeedsCommandBeforeRestore(std::string_view path) {
  return BothFeatures() && path == "SYS:\\TIMES.SYS";
}

TransferKind ClassifyFile(std::string_view path, RunMode runMode, bool packedArchive) {
  const ProgramState& program = Program();
  if (runMode == RunMode::kKernelDump) return BinaryIfSupported();
  if (runMode == RunMode::kRestore) {
    if (packedArchive) {
      return BothFeatures() ? TransferKind::kPacked : TransferKind::kUnsupported;
    }
    if (Contains(path, ".CYC")) return BinaryIfSupported();
    return TransferKind::kText;
  }
  const bool system = path.starts_with("SYS:");
  if (system) {
    if (runMode == RunMode::kScan && program.options.noSystemFilter) return TransferKind::kText;
    if (program.options.logbook) {
      const bool logbook = path == "SYS:\\LB_ACT.LOG" || path == "SYS:\\LB_OLD.LOG";
      return logbook && Has(kFeatureBinary) ? TransferKind::kBinary : TransferKind::kSkip;
    }
    if (!SystemFileSelected(path)) return TransferKind::kSkip;
  }
  if (BackupIsPacked()) return TransferKind::kPacked;
  if (system) return Contains(path, ".SYS") ? TransferKind::kText : TransferKind::kUnsupported;
  if (Contains(path, ".CYC")) return BinaryIfSupported();
  return TransferKind::kText;
}

uint32_t ArchiveEstimate(TransferKind kind, uint32_t size) {
  // The estimate's arithmetic is 32-bit and truncating.
  const int32_t bytes = static_cast<int32_t>(size);
  switch (kind) {
    case TransferKind::kText:
      // Multiplies in 64 bits, as three times a size above about 715 million overflows 32 signed
      // bits. The division rounds down: 3 bytes give 9 / 2 = 4.
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int64_t>(bytes) * 3 / 2));
    case TransferKind::kBinary:
      return size;
    case TransferKind::kPacked:
      // Sizes from 0x80000000 on count as negative: 0xFFFFFFFF is -1 and gives 0.
      return static_cast<uint32_t>(bytes / 2);
    default:
      return 0;
  }
}

}  // namespace zz
