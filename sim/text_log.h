// The log file: one line per telegram, each way, and per note, each with a time stamp.
//   12:53:03.123456 PC   A_LG 12 bytes  41 5F 4C 47 ...  "A_LG" "INSPECT"
//   12:53:03.124010 QMX  T_OK 4 bytes
//   12:53:04.000001 ---- reset: silent for the reset time, logins forgotten
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "sim/sim_log.h"

namespace zz::sim {

class TextLog final : public SimLog {
 public:
  // `stamp` gives the time text of each line.
  TextLog(std::ostream& out, std::function<std::string()> stamp);
  void Telegram(bool fromPc, std::span<const uint8_t> text) override;
  void Note(std::string_view what) override;
  void Flush() override;
  // Telegram lines are held until Flush (or the next note) rather than written at once:
  // on a paced line the writes then fall into the line time of the control's next
  // bytes, not between the PC's last byte and the control's answer. Each line keeps the
  // time stamp of its telegram.
  void HoldTelegramLines() { holdTelegrams_ = true; }

 private:
  std::ostream& out_;
  std::function<std::string()> stamp_;
  bool holdTelegrams_ = false;
  bool held_ = false;
};

// The telegram as the log shows it: code, length, the data in hexadecimal (at most
// `shown` bytes) and its printable texts.
std::string DescribeTelegram(std::span<const uint8_t> text, size_t shown = 48);

}  // namespace zz::sim
