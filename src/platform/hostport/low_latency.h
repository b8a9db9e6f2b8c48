// Asking a serial driver to hand received bytes on at once. A stop-and-wait protocol pays
// the driver's holding time at every turnaround: the common USB serial chips keep what
// they received up to their latency timer (16 ms unless set lower) before passing it on.
// The ASYNC_LOW_LATENCY serial flag asks for the shortest holding time (USB serial drivers
// set a 1 ms latency timer for it); it is set when the port opens and the old setting is
// given back at close. Where the driver refuses, or a USB adapter's latency timer stays
// above a few milliseconds, a note says so and how to set it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zz::hostport {

// A device's serial flags as its driver keeps them; a test double stands in for a device.
class SerialFlags {
 public:
  virtual ~SerialFlags() = default;
  // The flags; none where the driver keeps no serial flags (a pseudo-terminal).
  virtual std::optional<int> Get() = 0;
  virtual bool Set(int flags) = 0;
};

// The serial flags of the device open on `fd`.
std::unique_ptr<SerialFlags> DeviceSerialFlags(int fd);

// The sysfs file of the latency timer of the USB adapter behind `devicePath`, in
// milliseconds ("/sys/class/tty/ttyUSB0/device/latency_timer"); it may not exist.
std::string LatencyTimerPath(const std::string& devicePath, const std::string& sysfsRoot = "/sys");

class LowLatency {
 public:
  LowLatency() = default;
  // Sets the low-latency flag of `device` (named `devicePath` in the note) where it is
  // off, and reads the latency timer at `latencyTimerPath` ("" or a missing file: none).
  static LowLatency Request(std::unique_ptr<SerialFlags> device, const std::string& devicePath,
                            const std::string& latencyTimerPath);
  LowLatency(LowLatency&& other) noexcept
      : device_(std::move(other.device_)),
        restore_(std::exchange(other.restore_, false)),
        note_(std::move(other.note_)) {}
  LowLatency& operator=(LowLatency&& other);
  ~LowLatency() { Restore(); }

  // Gives the driver back the setting found; idempotent.
  void Restore();
  // Empty when the line hands bytes on at once, else what holds them back and the
  // command that helps.
  const std::string& Note() const { return note_; }

  // Latency timers above this hold a turnaround back noticeably.
  static constexpr int kHighestFineTimer = 4;

 private:
  std::unique_ptr<SerialFlags> device_;
  bool restore_ = false;  // the flag was off and this set it
  std::string note_;
};

}  // namespace zz::hostport
