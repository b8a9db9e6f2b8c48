/*
 * Turns one telegram from the PC into the control's reply, with the logins, the telegram size and
 * any transfer under way kept between calls. Handle first offers the telegram to Continue, which
 * serves a running fetch or store; whatever Continue does not take ends that transfer and is then
 * looked up in a table of services, where the login is checked before the handler runs. Because of
 * this order fetch_ and store_ are never both set. Reset and LineLost are called from outside, and
 * the caller also has to act on the reset flag of a reply.
 */
#include "sim/control_services.h"

#include <algorithm>
#include <string_view>

#include "sim/control_error.h"
#include "sim/telegram_bytes.h"

namespace zz::sim {

namespace {

// kLogin is met by any user logged in, kFileSystem only by "FILESYS": with "DNC" alone "R_VR" is
// answered but "R_DR" is refused.
enum class Needs { kNothing, kLogin, kFileSystem };

constexpr std::string_view kUsers[] = {"INSPECT", "FILESYS", "DNC"};
// Counts the whole telegram, so 4 bytes of code leave 64 for the texts; a longer answer is cut
// there, even inside a text.
constexpr size_t kVersionLimit = 68;
constexpr size_t kParameterLength = 256;
// Counted from the first byte of the code, not from the data after it.
constexpr size_t kFeatureByte = 101;

}  // namespace

ControlServices::ControlServices(ControlFileSystem& files, const ControlSettings& settings,
                                 const FaultPlan& faults, SimLog& log)
    : files_(files), settings_(settings), faults_(faults), log_(log) {}

ControlServices::~ControlServices() = default;

void ControlServices::EndTransfers() {
  fetch_.reset();
  store_.reset();  // a file not committed is discarded, the old one stays
}

void ControlServices::Reset() {
  EndTransfers();
  logins_.clear();
  current_ = ControlPath{};
}

void ControlServices::LineLost() {
  // Has to look before EndTransfers clears both pointers. Logins and the current directory survive
  // a lost line.
  if (fetch_ || store_) log_.Note("transfer broken off: the line went away");
  EndTransfers();
}

ControlServices::Reply ControlServices::Handle(std::span<const uint8_t> telegram, bool tooLong) {
  const std::string_view code = CodeOf(telegram);
  if (tooLong || code.empty()) {
    EndTransfers();
    return {{ErrorTelegram(kErrFormat)}};
  }
  Reply reply;
  if (Continue(code, telegram, reply)) return reply;
  EndTransfers();  // any other telegram ends a transfer under way

  static constexpr struct {
    std::string_view code;
    Needs needs;
    Handler handler;
  } kServices[] = {
      {"A_LG", Needs::kNothing, &ControlServices::Login},
      {"A_LO", Needs::kNothing, &ControlServices::Logout},
      {"R_VR", Needs::kLogin, &ControlServices::Version},
      {"R_PR", Needs::kLogin, &ControlServices::Parameters},
      {"C_CC", Needs::kLogin, &ControlServices::Command},
      {"R_DI", Needs::kFileSystem, &ControlServices::DriveInfo},
      {"R_DR", Needs::kFileSystem, &ControlServices::Directory},
      {"C_DC", Needs::kFileSystem, &ControlServices::ChangeDirectory},
      {"C_DM", Needs::kFileSystem, &ControlServices::MakeDirectory},
      {"C_FD", Needs::kFileSystem, &ControlServices::DeleteFile},
      {"R_FL", Needs::kFileSystem, &ControlServices::FetchFile},
      {"C_FL", Needs::kFileSystem, &ControlServices::StoreFile},
  };
  for (const auto& service : kServices) {
    if (service.code != code) continue;
    // The transfer is already gone here: a request refused for its login ends it just as a served
    // one does.
    if ((service.needs == Needs::kLogin && logins_.empty()) ||
        (service.needs == Needs::kFileSystem && !LoggedIn("FILESYS"))) {
      return {{ErrorTelegram(kErrNoPrivilege)}};
    }
    return (this->*service.handler)(telegram);
  }
  // Ends of exchanges the PC does not wait on need no answer, also out of turn.
  if (code == "T_FD" || code == "T_BD") return {};
  if (code == "T_OK" || code == "S_FL") return {{ErrorTelegram(kErrNotExpected)}};
  return {{ErrorTelegram(kErrUnknownTelegram)}};
}

bool ControlServices::Continue(std::string_view code, std::span<const uint8_t> telegram, Reply& reply) {
  if (fetch_) {
    // An acknowledgement with bytes after the code is not taken as one: it falls through to false,
    // and Handle ends the fetch with kErrNotExpected.
    if (code == "T_OK" && telegram.size() == kCodeLength) {
      reply = NextFetchBlock();
      return true;
    }
    if (code == "T_BD") {
      log_.Note("the PC broke off the transfer");
      EndTransfers();
      return true;
    }
    return false;
  }
  if (store_) {
    if (code == "S_FL") {
      reply = TakeStoreBlock(telegram);
      return true;
    }
    if (code == "T_FD") {
      // `reply` stays empty, as the PC waits for nothing after "T_FD"; a failed commit therefore
      // shows only in the log.
      if (!store_->Commit()) log_.Note("the received file could not be put in place");
      store_.reset();
      return true;
    }
    if (code == "T_BD") {
      log_.Note("the PC broke off the transfer; the received part is discarded");
      EndTransfers();
      return true;
    }
  }
  return false;
}

ControlServices::Reply ControlServices::Login(std::span<const uint8_t> telegram) {
  const std::optional<TextParameter> user = ReadTextParameter(telegram);
  if (!user || !user->rest.empty()) return {{ErrorTelegram(kErrFormat)}};
  if (std::find(std::begin(kUsers), std::end(kUsers), user->text) == std::end(kUsers)) {
    return {{ErrorTelegram(kErrLoginRefused)}};
  }
  // Users add up, and logging in twice changes nothing.
  logins_.insert(user->text);
  return {{MakeTelegram("T_OK")}};
}

ControlServices::Reply ControlServices::Logout(std::span<const uint8_t> telegram) {
  if (telegram.size() == kCodeLength) {
    logins_.clear();
  } else {
    const std::optional<TextParameter> user = ReadTextParameter(telegram);
    if (!user || !user->rest.empty()) return {{ErrorTelegram(kErrFormat)}};
    // Naming a user who is not logged in still gets "T_OK".
    logins_.erase(user->text);
  }
  // Either form of logout shrinks the telegrams, even while other users stay logged in.
  largeTelegrams_ = false;
  return {{MakeTelegram("T_OK")}};
}

ControlServices::Reply ControlServices::Version(std::span<const uint8_t> telegram) {
  if (telegram.size() != kCodeLength) return {{ErrorTelegram(kErrFormat)}};
  Bytes answer = MakeTelegram("S_VR");
  for (const std::string& text : settings_.versionTexts) PutText(answer, text);
  answer.resize(std::min(answer.size(), kVersionLimit));
  return {{answer}};
}

ControlServices::Reply ControlServices::Parameters(std::span<const uint8_t> telegram) {
  if (telegram.size() != kCodeLength) return {{ErrorTelegram(kErrFormat)}};
  Bytes answer = MakeTelegram("S_PR");
  // Fourteen 32-bit and two 16-bit machine values (the PC reads but does not use
  // them), then the feature flags.
  for (uint32_t i = 1; i <= 14; ++i) PutU32(answer, i * 1000);
  // Code and values take 4 + 14 * 4 = 60 bytes; the zeros up to 76 put the two short values at 76
  // and 78, and the next resize fills from 80 to 256. The feature byte can be set only after that,
  // as index 101 does not exist before.
  answer.resize(kCodeLength + 72, 0);
  PutU16(answer, 3);
  PutU16(answer, 1);
  answer.resize(kParameterLength, 0);
  answer[kFeatureByte] = settings_.features;
  return {{answer}};
}

ControlServices::Reply ControlServices::Command(std::span<const uint8_t> telegram) {
  if (telegram.size() != kCodeLength + 2) return {{ErrorTelegram(kErrFormat)}};
  // High byte first: 0, 3 is command 3.
  const int number = telegram[4] << 8 | telegram[5];
  switch (number) {
    case 1:
      if (!settings_.resetOnCommand) {
        log_.Note("reset asked for: this control resets only when switched off and on");
        return {{MakeTelegram("T_OK")}, false, true};
      }
      return {{MakeTelegram("T_OK")}, true};
    case 2:  // before the time table comes: nothing to prepare here
      return {{MakeTelegram("T_OK")}};
    case 3:
      if (!(settings_.features & kFeatureLargeBlocks)) return {{ErrorTelegram(kErrParameter)}};
      largeTelegrams_ = true;
      return {{MakeTelegram("T_OK")}};
    default:
      return {{ErrorTelegram(kErrParameter)}};
  }
}

}  // namespace zz::sim
