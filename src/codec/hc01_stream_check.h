// Checking an HC01 stream without keeping its output: the stream is unpacked as it
// arrives (telegram blocks, archive reads) and only the unpacked bytes are counted, so
// that a stream a lost byte has damaged is found before it is stored or sent.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "codec/hc01_unpacker.h"

namespace zz::hc01 {

class StreamCheck {
 public:
  // None when the unpacker's working memory cannot be had.
  static std::unique_ptr<StreamCheck> Create();

  // False once the stream has shown damage (or is not HC01); further pieces are ignored.
  bool Feed(std::span<const uint8_t> piece);
  // Ends the stream: the number of bytes it unpacks to, or none when it is damaged,
  // not HC01, or ends inside its four-byte magic. An empty stream is an empty file.
  std::optional<uint64_t> Finish();
  // Line feeds among the bytes unpacked so far: what a text file gains in CR LF form.
  uint64_t LineFeeds() const { return sink_.lineFeeds; }

 private:
  class CountingSink final : public ByteSink {
   public:
    bool Put(const uint8_t* data, size_t size) override {
      count += size;
      const uint8_t* end = data + size;
      for (const uint8_t* at = data; at < end; ++at, ++lineFeeds) {
        at = static_cast<const uint8_t*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (at == nullptr) break;
      }
      return true;
    }
    uint64_t count = 0;
    uint64_t lineFeeds = 0;
  };

  StreamCheck() = default;

  CountingSink sink_;
  std::unique_ptr<Unpacker> unpacker_;
  bool fedAny_ = false;
  bool damaged_ = false;
};

}  // namespace zz::hc01
