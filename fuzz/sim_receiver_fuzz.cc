// Arbitrary bytes from the PC into the simulated control: its block receiver, its
// telegram services and file system, and its RFC 2217 decoder. Every run must end (the
// scripted line's clock jumps over time-outs and the line closes after the input), and
// whatever names the telegrams carry, nothing may appear outside the control's root.
//
// Input: the bytes the PC sends, as they stand on the wire. The control starts logged
// in as "FILESYS" with 1024-byte telegrams, so that the file telegrams are reached.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "sim/control_server.h"
#include "sim/control_services.h"
#include "sim/testing/scripted_line.h"
#include "sim/telegram_bytes.h"
#include "sim/telnet_com_port.h"

namespace {

namespace fs = std::filesystem;
using namespace zz::sim;

struct Place {
  Place() : dir(fs::temp_directory_path() / ("qmxsim_fuzz_" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "root");
    fs::create_directories(dir / "outside");
  }
  ~Place() { fs::remove_all(dir); }
  fs::path dir;
};

size_t Entries(const fs::path& dir) {
  if (!fs::is_directory(dir)) return 0;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Place place;
  static const ControlSettings settings;
  static const FaultPlan faults;
  NullLog log;

  static ControlFileSystem files(place.dir / "root");
  // Empty partitions each run, so that runs do not pile files up (emptied only when
  // something was made: directory changes are slow on a busy disk).
  for (const auto& partition : fs::directory_iterator(place.dir / "root")) {
    if (Entries(partition.path()) != 0) {
      for (const auto& entry : fs::directory_iterator(partition.path())) fs::remove_all(entry.path());
    }
  }
  ControlServices services(files, settings, faults, log);
  Bytes login = MakeTelegram("A_LG");
  PutText(login, "FILESYS");
  services.Handle(login);
  services.Handle(Bytes{'C', '_', 'C', 'C', 0, 3});
  testing::ScriptedLine line(Bytes(data, data + size));
  line.CloseAtEnd();
  ControlServer server(services, settings, faults, 0, log);
  server.Serve(line);

  TelnetComPort telnet;
  Bytes bytes;
  Bytes reply;
  telnet.Take({data, size}, bytes, reply);
  if (bytes.size() > size) abort();

  if (Entries(place.dir) != 2 || Entries(place.dir / "outside") != 0) abort();
  return 0;
}
