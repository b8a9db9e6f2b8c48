// One file on its way between the control and the PC, in the transfer kinds of the
// file telegrams: text (the PC gets lines ended by NUL instead of LF, and its NULs
// become LF again), binary (the bytes), packed (an HC01 stream that the control makes
// from the file, or unpacks into it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "sim/control_file_system.h"
#include "sim/wire_bytes.h"

namespace zz::hc01 {
class Packer;
class Unpacker;
}  // namespace zz::hc01

namespace zz::sim {

enum class TransferKind : uint8_t { kText = 0, kBinary = 1, kPacked = 2 };

// A control file read for the PC.
class OutgoingFile {
 public:
  // None when the file cannot be opened (or, packed, no memory for the tables).
  static std::unique_ptr<OutgoingFile> Open(const std::filesystem::path& path, TransferKind kind);
  ~OutgoingFile();

  // The next data block of at most `limit` bytes into `block`; an empty block at the
  // end. False when the file could not be read.
  bool Next(size_t limit, Bytes& block);

 private:
  class QueueSink;
  OutgoingFile(std::ifstream file, TransferKind kind);
  bool Fill(size_t wanted);

  std::ifstream file_;
  TransferKind kind_;
  Bytes pending_;  // packed output not sent yet
  std::unique_ptr<QueueSink> sink_;
  std::unique_ptr<hc01::Packer> packer_;
  bool finished_ = false;
};

// A file the PC sends: written to a temporary name beside its place, and put in place
// only by Commit, so that a broken transfer leaves the old file as it was. The changes
// of the directory go through `files`, which must outlive the file.
class IncomingFile {
 public:
  static std::unique_ptr<IncomingFile> Create(ControlFileSystem& files, const std::filesystem::path& target,
                                              TransferKind kind);
  ~IncomingFile();  // removes the temporary file unless committed

  // False when the data could not be written (disk full, damaged packed stream).
  bool Take(std::span<const uint8_t> data);
  // Puts the file in place; false when that failed (the old file stays).
  bool Commit();

  TransferKind kind() const { return kind_; }
  const std::filesystem::path& target() const { return target_; }

 private:
  class FileSink;
  IncomingFile(ControlFileSystem& files, std::filesystem::path target, std::filesystem::path temporary,
               TransferKind kind);

  ControlFileSystem& files_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  TransferKind kind_;
  std::ofstream file_;
  std::unique_ptr<FileSink> sink_;
  std::unique_ptr<hc01::Unpacker> unpacker_;
  bool committed_ = false;
};

}  // namespace zz::sim
