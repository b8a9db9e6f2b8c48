/*
 * Adds ASYNC_LOW_LATENCY to a tty's flag word where it is missing and remembers in restore_
 * whether that change is owed back. Request builds the object; Restore, which the destructor and
 * move assignment also run, undoes the change through the same SerialFlags. The latency timer is
 * only read, to decide on the note. The descriptor is borrowed, so it must stay open until Restore
 * has run.
 */
#include "platform/hostport/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace zz::hostport {

namespace {

class DeviceFlags final : public SerialFlags {
 public:
  explicit DeviceFlags(int fd) : fd_(fd) {}
  std::optional<int> Get() override {
    serial_struct serial{};
    if (ioctl(fd_, TIOCGSERIAL, &serial) != 0) return std::nullopt;
    return serial.flags;
  }
  bool Set(int flags) override {
    // The rest of the driver's settings go back as they are.
    serial_struct serial{};
    if (ioctl(fd_, TIOCGSERIAL, &serial) != 0) return false;
    serial.flags = flags;
    return ioctl(fd_, TIOCSSERIAL, &serial) == 0;
  }

 private:
  int fd_;
};

std::optional<int> ReadTimer(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream file(path);
  int milliseconds = 0;
  // A missing file and text that is not a number both fail here and count as no timer.
  if (!(file >> milliseconds)) return std::nullopt;
  return milliseconds;
}

}  // namespace

std::unique_ptr<SerialFlags> DeviceSerialFlags(int fd) { return std::make_unique<DeviceFlags>(fd); }

std::string LatencyTimerPath(const std::string& devicePath, const std::string& sysfsRoot) {
  std::error_code error;
  // Resolves symlinks, since sysfs lists a tty under its kernel name.
  const std::filesystem::path device = std::filesystem::canonical(devicePath, error);
  if (error || device.filename().empty()) return {};
  return sysfsRoot + "/class/tty/" + device.filename().string() + "/device/latency_timer";
}

LowLatency LowLatency::Request(std::unique_ptr<SerialFlags> device, const std::string& devicePath,
                               const std::string& latencyTimerPath) {
  LowLatency request;
  const std::optional<int> flags = device->Get();
  if (!flags) return request;  // no serial driver behind it: nothing holds bytes back
  bool refused = false;
  if (!(*flags & ASYNC_LOW_LATENCY)) {
    refused = !device->Set(*flags | ASYNC_LOW_LATENCY);
    // Stays false when the flag was already on or was refused, so Restore never clears a flag this
    // object did not set.
    request.restore_ = !refused;
  }
  request.device_ = std::move(device);
  // Read after the flag is set, because the driver may lower the timer in answer to it.
  const std::optional<int> timer = ReadTimer(latencyTimerPath);
  if (timer && *timer > kHighestFineTimer) {
    request.note_ = "low latency: the latency timer of " + devicePath + " stays at " +
                    std::to_string(*timer) + " ms, which each turnaround waits for; as root, " +
                    "echo 1 > " + latencyTimerPath + " sets 1 ms";
  } else if (refused) {
    request.note_ = "low latency: the driver of " + devicePath +
                    " refused the low-latency flag; received bytes may be held back";
  }
  return request;
}

LowLatency& LowLatency::operator=(LowLatency&& other) {
  if (this != &other) {
    // Must come before device_ is replaced, or the old device would keep the flag.
    Restore();
    device_ = std::move(other.device_);
    restore_ = std::exchange(other.restore_, false);
    note_ = std::move(other.note_);
  }
  return *this;
}

void LowLatency::Restore() {
  if (!restore_ || !device_) return;
  restore_ = false;
  // Reads the flags afresh, so other bits changed since Request survive.
  if (const std::optional<int> flags = device_->Get()) device_->Set(*flags & ~ASYNC_LOW_LATENCY);
}

}  // namespace zz::hostport
