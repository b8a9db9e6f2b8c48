// A ByteSink that writes to a DOS stream.
#pragma once

#include "codec/byte_sink.h"
#include "platform/dos/dos_files.h"

namespace zz::hc01 {

class StreamByteSink final : public ByteSink {
 public:
  explicit StreamByteSink(dos::Stream& stream) : stream_(stream) {}
  bool Put(const uint8_t* data, size_t size) override {
    return stream_.Write(data, size) == size;
  }

 private:
  dos::Stream& stream_;
};

}  // namespace zz::hc01
