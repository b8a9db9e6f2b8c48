/*
 * Cuts host files into blocks for the PC and writes the PC's blocks into host files, packing or
 * unpacking on the way when asked. An OutgoingFile is opened and then asked for block after block;
 * bytes read ahead or coming out of the packer wait in a queue. An IncomingFile fills a hidden
 * temporary file that takes the target's name only on Commit, so destroying it earlier leaves the
 * target untouched.
 */
#include "sim/file_transfer.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#include "codec/byte_sink.h"
#include "codec/hc01_packer.h"
#include "codec/hc01_unpacker.h"

namespace zz::sim {

namespace fs = std::filesystem;

namespace {
// Independent of the block size: one read of a plain file gives 65 blocks of 252 bytes and leaves
// 4 bytes queued.
constexpr size_t kReadPiece = 16384;
constexpr uint8_t kLineFeed = 0x0A;
}  // namespace

class OutgoingFile::QueueSink final : public hc01::ByteSink {
 public:
  explicit QueueSink(Bytes& queue) : queue_(queue) {}
  bool Put(const uint8_t* data, size_t size) override {
    queue_.insert(queue_.end(), data, data + size);
    return true;
  }

 private:
  Bytes& queue_;
};

OutgoingFile::OutgoingFile(std::ifstream file, TransferKind kind) : file_(std::move(file)), kind_(kind) {}
OutgoingFile::~OutgoingFile() = default;

std::unique_ptr<OutgoingFile> OutgoingFile::Open(const fs::path& path, TransferKind kind) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  std::unique_ptr<OutgoingFile> outgoing(new OutgoingFile(std::move(file), kind));
  if (kind == TransferKind::kPacked) {
    // The sink refers to pending_ inside the heap object, so that object must exist first and keep
    // its address.
    outgoing->sink_ = std::make_unique<QueueSink>(outgoing->pending_);
    outgoing->packer_ = hc01::Packer::Create(*outgoing->sink_);
    if (!outgoing->packer_) return nullptr;
  }
  return outgoing;
}

// Queues at least `wanted` bytes unless the file ends first; false on a read or packer error.
bool OutgoingFile::Fill(size_t wanted) {
  // Most blocks come from what an earlier read left: no piece to make for them.
  if (pending_.size() >= wanted || finished_) return true;
  Bytes piece(kReadPiece);
  while (pending_.size() < wanted && !finished_) {
    file_.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    const size_t got = static_cast<size_t>(file_.gcount());
    // A short last read also sets failbit, so only badbit counts as an error.
    if (file_.bad()) return false;
    if (packer_) {
      // A file of exactly 16384 bytes shows its end only on a second read, which gets 0 bytes.
      if (got > 0 && !packer_->Feed({piece.data(), got})) return false;
    } else {
      pending_.insert(pending_.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(got));
    }
    if (file_.eof()) {
      finished_ = true;
      if (packer_ && !packer_->Finish()) return false;
    }
  }
  return true;
}

// The end is an empty block with true: 504 bytes at a limit of 252 give two full blocks, then the
// empty one.
bool OutgoingFile::Next(size_t limit, Bytes& block) {
  block.clear();
  if (!Fill(limit)) return false;
  const size_t n = std::min(limit, pending_.size());
  block.assign(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(n));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(n));
  if (kind_ == TransferKind::kText) std::replace(block.begin(), block.end(), kLineFeed, uint8_t{0});
  return true;
}

class IncomingFile::FileSink final : public hc01::ByteSink {
 public:
  explicit FileSink(std::ofstream& file) : file_(file) {}
  bool Put(const uint8_t* data, size_t size) override {
    file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file_);
  }

 private:
  std::ofstream& file_;
};

IncomingFile::IncomingFile(ControlFileSystem& files, fs::path target, fs::path temporary, TransferKind kind)
    : files_(files), target_(std::move(target)), temporary_(std::move(temporary)), kind_(kind) {}

// Also cleans up after a failed Create. Removed is not called, as the index holds no hidden names.
IncomingFile::~IncomingFile() {
  if (committed_) return;
  file_.close();
  DirectoryNameIndex::Change change = files_.Changing(temporary_.parent_path());
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

std::unique_ptr<IncomingFile> IncomingFile::Create(ControlFileSystem& files, const fs::path& target,
                                                   TransferKind kind) {
  // Shared by all transfers, so that two to the same target differ: the first, for A.H, gets
  // ".qmxsim-1-A.H.part".
  static std::atomic<unsigned> counter{0};
  // A name the control cannot see (it begins with "."), beside the target, so that the
  // rename stays within one file system.
  const fs::path temporary =
      target.parent_path() / (".qmxsim-" + std::to_string(++counter) + "-" +
                              target.filename().string() + ".part");
  std::unique_ptr<IncomingFile> incoming(new IncomingFile(files, target, temporary, kind));
  {
    // Ends right after the open, not with the transfer, so that outside changes made meanwhile
    // still show in the directory's time.
    DirectoryNameIndex::Change change = files.Changing(temporary.parent_path());
    incoming->file_.open(temporary, std::ios::binary | std::ios::trunc);
  }
  if (!incoming->file_) return nullptr;
  incoming->sink_ = std::make_unique<FileSink>(incoming->file_);
  if (kind == TransferKind::kPacked) {
    incoming->unpacker_ = hc01::Unpacker::Create(*incoming->sink_);
    if (!incoming->unpacker_) return nullptr;
  }
  return incoming;
}

bool IncomingFile::Take(std::span<const uint8_t> data) {
  if (unpacker_) return unpacker_->Feed(data) == hc01::Unpacker::Status::kOk;
  if (kind_ == TransferKind::kText) {
    Bytes lines(data.begin(), data.end());
    std::replace(lines.begin(), lines.end(), uint8_t{0}, kLineFeed);
    return sink_->Put(lines.data(), lines.size());
  }
  return sink_->Put(data.data(), data.size());
}

// Finish runs while the file is still open for its output; close flushes, and a failure there must
// show before the rename. Until committed_ is set, the destructor removes the temporary file.
bool IncomingFile::Commit() {
  if (unpacker_ && unpacker_->Finish() != hc01::Unpacker::Status::kOk) return false;
  file_.close();
  if (file_.fail()) return false;
  std::error_code error;
  DirectoryNameIndex::Change change = files_.Changing(target_.parent_path());
  fs::rename(temporary_, target_, error);
  if (error) return false;
  change.Added(target_.filename().string());
  committed_ = true;
  return true;
}

}  // namespace zz::sim
