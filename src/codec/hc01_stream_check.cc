/*
 * Pieces run through the unpacker into a sink that only counts, and damage sticks: after one
 * failed piece, Finish gives no size.
 */
#include "codec/hc01_stream_check.h"

#include <new>

namespace zz::hc01 {

std::unique_ptr<StreamCheck> StreamCheck::Create() {
  std::unique_ptr<StreamCheck> check(new (std::nothrow) StreamCheck());
  if (!check) return nullptr;
  check->unpacker_ = Unpacker::Create(check->sink_);
  if (!check->unpacker_) return nullptr;
  return check;
}

bool StreamCheck::Feed(std::span<const uint8_t> piece) {
  if (damaged_) return false;
  if (piece.empty()) return true;
  fedAny_ = true;
  damaged_ = unpacker_->Feed(piece) != Unpacker::Status::kOk;
  return !damaged_;
}

std::optional<uint64_t> StreamCheck::Finish() {
  if (!fedAny_) return 0;
  if (damaged_ || unpacker_->Finish() != Unpacker::Status::kOk) return std::nullopt;
  // The unpacker's Finish reports kOk even inside the magic, so "HC0" would otherwise pass as 0
  // bytes.
  if (!unpacker_->HeaderComplete()) return std::nullopt;
  return sink_.count;
}

}  // namespace zz::hc01
