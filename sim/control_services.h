// The control's answers to the PC's telegrams: logins, identification, control
// commands, the file system and file transfers. One request gives the telegrams to
// send back (none for "T_FD", "T_BD" and a few others the PC does not wait for);
// transfers of several blocks keep their state here between requests.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "sim/control_file_system.h"
#include "sim/control_settings.h"
#include "sim/fault_plan.h"
#include "sim/file_transfer.h"
#include "sim/sim_log.h"
#include "sim/wire_bytes.h"

namespace zz::sim {

// Largest telegram the control sends or takes with file data: 256 bytes, or 1024 after
// "C_CC" 3 until the next logout.
inline constexpr size_t kSmallTelegram = 256;
inline constexpr size_t kLargeTelegram = 1024;

class ControlServices {
 public:
  ControlServices(ControlFileSystem& files, const ControlSettings& settings,
                  const FaultPlan& faults, SimLog& log);
  ~ControlServices();

  struct Reply {
    std::vector<Bytes> telegrams;
    bool reset = false;       // the control resets once these are sent
    bool resetAsked = false;  // "C_CC" 1 came, but this control resets only by power
  };
  // `tooLong`: the telegram was longer than the control stores; it is refused.
  Reply Handle(std::span<const uint8_t> telegram, bool tooLong = false);

  // Power cycle or reset: logins, transfers and the current directory are forgotten;
  // the telegram size stays.
  void Reset();
  // The line went away: a transfer under way is broken off.
  void LineLost();

  bool LoggedIn(const std::string& user) const { return logins_.count(user) != 0; }
  bool LargeTelegrams() const { return largeTelegrams_; }
  const ControlPath& CurrentDirectory() const { return current_; }

 private:
  // A file or a listing on its way to the PC.
  struct Fetch {
    std::vector<Bytes> listing;  // "S_DR" telegrams still to go
    size_t nextListing = 0;
    std::unique_ptr<OutgoingFile> file;
  };
  using Handler = Reply (ControlServices::*)(std::span<const uint8_t>);

  Reply Login(std::span<const uint8_t> telegram);
  Reply Logout(std::span<const uint8_t> telegram);
  Reply Version(std::span<const uint8_t> telegram);
  Reply Parameters(std::span<const uint8_t> telegram);
  Reply Command(std::span<const uint8_t> telegram);
  Reply DriveInfo(std::span<const uint8_t> telegram);
  Reply Directory(std::span<const uint8_t> telegram);
  Reply ChangeDirectory(std::span<const uint8_t> telegram);
  Reply MakeDirectory(std::span<const uint8_t> telegram);
  Reply DeleteFile(std::span<const uint8_t> telegram);
  Reply FetchFile(std::span<const uint8_t> telegram);
  Reply StoreFile(std::span<const uint8_t> telegram);

  // The telegram belongs to the transfer under way; false when it does not.
  bool Continue(std::string_view code, std::span<const uint8_t> telegram, Reply& reply);
  Reply NextFetchBlock();
  Reply TakeStoreBlock(std::span<const uint8_t> telegram);
  void EndTransfers();

  // The path named by a request (text parameter, optional kind byte after it). On a
  // problem `reply` holds the error and the result is empty.
  struct Named {
    ControlPath path;
    TransferKind kind = TransferKind::kText;
  };
  std::optional<Named> NamedPath(std::span<const uint8_t> telegram, bool takesKind, int invalidError,
                                 Reply& reply);
  // The name a new entry gets: as sent, upper-cased unless the control keeps case.
  std::string NewName(const std::string& name) const;
  size_t DataLimit() const { return (largeTelegrams_ ? kLargeTelegram : kSmallTelegram) - 4; }

  ControlFileSystem& files_;
  const ControlSettings& settings_;
  const FaultPlan& faults_;
  SimLog& log_;
  std::set<std::string> logins_;
  bool largeTelegrams_ = false;
  ControlPath current_;
  std::unique_ptr<Fetch> fetch_;
  std::unique_ptr<IncomingFile> store_;
};

}  // namespace zz::sim
