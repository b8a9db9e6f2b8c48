#include "operations/packed_entry_check.h"

#include <algorithm>
#include <array>
#include <memory>

#include "codec/hc01_stream_check.h"
#include "operations/operation_texts.h"

namespace zz {

PackedEntryCheck CheckPackedEntry(BackupArchive& archive, const std::string& path, uint32_t size,
                                  std::optional<uint32_t> listedSize) {
  PackedEntryCheck result;
  std::unique_ptr<hc01::StreamCheck> check = hc01::StreamCheck::Create();
  if (!check) return result;
  std::array<uint8_t, 16384> buffer;
  for (uint32_t left = size; left > 0;) {
    const size_t got = archive.Read(buffer.data(), std::min<size_t>(buffer.size(), left));
    if (got == 0) break;
    left -= static_cast<uint32_t>(got);
    if (!check->Feed({buffer.data(), got})) break;
  }
  const std::optional<uint64_t> unpacked = check->Finish();
  if (!unpacked) {
    result.verdict = PackedEntryCheck::Verdict::kDamaged;
  } else {
    result.unpackedSize = *unpacked;
    if (listedSize && *listedSize != size && *unpacked != *listedSize) {
      result.verdict = PackedEntryCheck::Verdict::kWrongSize;
    }
  }
  uint32_t again = 0;
  uint16_t continued = 0;
  archive.FindEntry(path, again, continued);
  return result;
}

std::string PackedEntryDamage(const PackedEntryCheck& check, std::optional<uint32_t> listedSize) {
  if (check.verdict == PackedEntryCheck::Verdict::kWrongSize && listedSize) {
    return operation_texts::PackedEntryWrongSize(check.unpackedSize, *listedSize);
  }
  return operation_texts::PackedEntryDamaged();
}

}  // namespace zz
