#include "operations/control_connection.h"

#include <string>

#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console_operator.h"
#include "console/console_texts.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "link/block_link.h"
#include "link/keyboard_poll.h"
#include "link/serial_port.h"
#include "link/tick_timer.h"
#include "operations/result_report.h"
#include "pcfiles/protocol_file.h"
#include "platform/hostport/open_host_connection.h"
#include "platform/pc/pc_operations.h"
#include "services/file_system_telegrams.h"
#include "services/login_telegrams.h"
#include "services/result_message.h"

namespace zz {

namespace {

// Equals the length of the table entries, so a suffix is ignored: "517303 08 SP1" is compared as
// "517303 08".
constexpr size_t kSoftwareCompareLength = 9;
// A wait ends only when the count of whole seconds exceeds the limit, so 3 lasts 4 x 18 = 72 ticks
// and 6 lasts 126.
constexpr uint32_t kFirstReloginPause = 3;
constexpr uint32_t kSecondReloginPause = 6;

// After "QMX antwortet nicht": the port with its host connection, the rates tried.
constexpr const char* kNoAnswerDetailsFormat = " (%s; versuchte Baudraten: %s)";

// Why the host side of the port could not be opened ("/dev/ttyS0 wird von ... benutzt"),
// when that was the trouble.
std::string HostConnectionReason(std::string_view portName) {
  const int com = ComNumberOfPortName(portName);
  return com == 0 ? std::string() : Cp437(pc::Pc().ConnectionError(com));
}

// What the rate search tried before the control counted as not answering: where the
// port leads and at which rates, so that the operator can check the cable, the mapping
// and the rate.
std::string NoAnswerDetails(std::string_view portName) {
  std::string rates;
  for (int32_t rate : kRateSearchTable) {
    if (!rates.empty()) rates += ", ";
    rates += std::to_string(rate);
  }
  std::string details(portName);
  if (const int com = ComNumberOfPortName(portName); com != 0) {
    details += " = " + Cp437(hostport::ComConnectionText(com));
  }
  return Format(kNoAnswerDetailsFormat, details.c_str(), rates.c_str());
}

bool KnownSoftware(std::string_view number) {
  const std::string_view head = number.substr(0, kSoftwareCompareLength);
  for (std::string_view known : kKnownSoftwareTable) {
    if (head == known) return true;
  }
  return false;
}

}  // namespace

void Connect() {
  ProgramState& program = Program();
  LinkSettings& link = program.link;
  // The rate in use comes back, the one searched too, whether the open succeeded or not.
  ResultCode result =
      LinkOpen(link.portName, link.irqNumber, link.baudRate, 'N', LineStart::kAfterQuiet);
  if (result != kResultOk) {
    std::string message = ResultMessage(result);
    const std::string reason = HostConnectionReason(link.portName);
    if (!reason.empty()) {
      message += " (" + link.portName + ": " + reason + ")";
    } else if (result == kLinkNoAnswer) {
      message += NoAnswerDetails(link.portName);
    }
    ReportProblem(ProblemKind::kError, message);
    FinishAndExit(2);
  }

  result = Login(kInspectUser);
  ParameterRecord parameters;
  if (result == kResultOk) result = ReadParameters(&parameters);
  VersionTexts version;
  if (result == kResultOk) result = ReadVersion(version);
  if (result != kResultOk) FatalExit(result, {});
  program.controlIdent = version.Ident();
  program.ncSoftwareNumber = version.SoftwareNumber();

  // Older software of the table answers the command wrongly; its result is of no
  // consequence either way, the telegram size stays 256 unless it succeeds.
  if ((program.controlFeatureFlags & kFeatureLargeBlocks) != 0 &&
      !KnownSoftware(program.ncSoftwareNumber)) {
    SelectLargeBlocks();
  }

  result = Login(kFileSystemUser);
  if (result != kResultOk) FatalExit(result, {});
  ShowPortLine();
}

void CheckControlPath() {
  ProgramState& program = Program();
  ResultCode result = kResultOk;
  if (!program.controlPath.empty()) result = ChangeControlDirectory(program.controlPath);
  DriveInfo info;
  if (result == kResultOk) result = ReadDriveInfo(info);
  if (result != kResultOk) {
    ReportResult(result);
    if (!program.options.noProtocol) {
      WriteProtocolFile(program.backupFileName, program.runMode, TheConsoleOperator());
    }
    Disconnect();
    FinishAndExit(2);
  }
  program.controlPath = info.currentPath;
  if (!program.controlPath.empty() && program.controlPath.back() == '\\') {
    program.controlPath.pop_back();
  }
  for (uint32_t bit = 0; bit < info.attributeTable.size(); ++bit) {
    const uint8_t descriptor = info.attributeTable[bit];
    if ((descriptor & kAttributeMarksDirectory) != 0) program.directoryAttributeMask = 1u << bit;
    if ((descriptor & kAttributeMarksSkip) != 0) program.skipAttributeMask = 1u << bit;
  }
}

WaitEnd WaitOrEscape(uint32_t seconds) {
  LinkPort& port = TheLinkPort();
  // Summed from the tick count's low word, so that waits past its wrap measure true.
  uint16_t last = port.TickCount();
  uint64_t elapsed = 0;
  for (;;) {
    const uint16_t now = port.TickCount();
    elapsed += static_cast<uint16_t>(now - last);
    last = now;
    if (elapsed / kTicksPerSecond > seconds) return WaitEnd::kElapsed;
    if (port.EscapePressed()) return StopSignalled() ? WaitEnd::kStopSignal : WaitEnd::kEscape;
    port.ReleaseTimeSlice();
  }
}

bool Relogin() {
  // Escape in either pause gives up without attempting the login that would follow.
  if (WaitOrEscape(kFirstReloginPause) != WaitEnd::kElapsed) return false;
  if (Login(kFileSystemUser) == kResultOk) return true;
  if (WaitOrEscape(kSecondReloginPause) != WaitEnd::kElapsed) return false;
  return Login(kFileSystemUser) == kResultOk;
}

void Disconnect() {
  ResultCode result = Logout(kInspectUser);
  if (result == kResultOk) result = Logout(kFileSystemUser);
  if (result != kResultOk) ReportResult(result);
  result = LinkClose();
  if (result != kResultOk) ReportResult(result);
}

}  // namespace zz
