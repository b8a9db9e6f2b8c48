// Tests of the walks over the control's directories: the control answers the directory
// telegrams from a script (a change of directory, its drive information, a listing of
// records), on both lines, and the run's protocol reads back as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "charset/cp437.h"
#include "common/protocol_list.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {

// Attribute bits of the scripted control: its drive information marks bit 4 as the
// directory bit and bit 9 as the bit of skipped files.
inline constexpr uint32_t kTreeDirectory = 1u << 4;
inline constexpr uint32_t kTreeSkipped = 1u << 9;

// One listing record: size, time, attributes (big-endian), the name and its NUL.
inline std::string ListingRecord(std::string_view name, uint32_t size, uint32_t attributes = 0) {
  std::string record;
  for (uint32_t value : {size, 0u, attributes}) {
    for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>(value >> shift);
  }
  return record + std::string(name) + '\0';
}

class ControlTreeTest : public ServicesTest {
 protected:
  // The control selects `path`, as the check of the control path asks it to.
  void SelectPath(std::string_view path) {
    std::string info(164, '\0');
    info[132 + 4] = '\x40';
    info[132 + 9] = '\x10';
    info += std::string(path) + "\\" + '\0';
    Exchange(TextTelegram("C_DC", path), Telegram("T_OK"))
        .Exchange(Telegram("R_DI"), Telegram("S_DI", info));
  }
  // The control lists the current directory in one block.
  void List(const std::string& records) {
    Exchange(Telegram("R_DR"), Telegram("S_DR", records))
        .Exchange(Telegram("T_OK"), Telegram("T_FD"));
  }
  // The control changes to `path`.
  void ChangeTo(std::string_view path) { Exchange(TextTelegram("C_DC", path), Telegram("T_OK")); }
  std::string ProtocolText() const {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return Utf8FromCp437(text);
  }
};

}  // namespace zz::testing
