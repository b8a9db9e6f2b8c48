/*
 * Wraps another file system so that tests can make chosen calls fail, end the process at a chosen
 * write, or answer with chosen free space and time. `Open` either refuses or wraps the target's
 * stream, and the wrapped streams share one `State` with the file system. That shared state makes
 * the write count run across all streams and lets a fault planned after an open reach streams
 * already open. Calls with no fault planned go through to the target.
 */
#include "platform/dos/testing/fault_injecting_file_system.h"

#include <unistd.h>

#include <algorithm>

#include "platform/dos/host_directory.h"
#include "platform/dos/host_file_system.h"

namespace zz::dos {

namespace {

// An empty `part` is found in every text, which is how the default `closeErrorPath` applies to
// every stream.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

class FaultInjectingStream final : public Stream {
 public:
  FaultInjectingStream(std::unique_ptr<Stream> inner,
                       std::shared_ptr<FaultInjectingFileSystem::State> state,
                       std::string_view path)
      : inner_(std::move(inner)), state_(std::move(state)), path_(path) {}

  size_t Read(void* buffer, size_t size) override { return inner_->Read(buffer, size); }
  int ReadChar() override { return inner_->ReadChar(); }
  bool ReadLine(std::string& line, size_t maxChars) override {
    return inner_->ReadLine(line, maxChars);
  }
  size_t Write(const void* data, size_t size) override {
    using Persistence = FaultInjectingFileSystem::Persistence;
    FaultInjectingFileSystem::State& state = *state_;
    // Once writing fails for good nothing reaches the inner stream, and each further attempt still
    // counts as an injected fault.
    if (!CountWrite()) return Inject(state.writeError);
    if (state.failAtWrite != 0 && state.writesSeen == state.failAtWrite) {
      // For example, a write of 10 bytes with `acceptedBytes` 4 passes 4 on and returns 4; with 0
      // the inner stream is not called at all.
      size_t taken = std::min(size, state.acceptedBytes);
      if (taken > 0) taken = inner_->Write(data, taken);
      if (state.persistence == Persistence::kPersistent) state.failingForGood = true;
      Inject(state.writeError);
      return taken;
    }
    size_t taken = inner_->Write(data, size);
    // A complete write ends the injected error, so `LastError` speaks for the inner stream again.
    if (taken == size) injected_.reset();
    return taken;
  }
  using Stream::Write;
  bool Seek(int64_t offset, SeekFrom from) override { return inner_->Seek(offset, from); }
  int64_t Tell() override { return inner_->Tell(); }
  bool Flush() override { return inner_->Flush(); }
  bool Sync() override {
    // `CountWrite` must run first, since it advances `writesSeen` before the comparison. The count
    // is then at least 1, so a `failAtWrite` of 0 matches nothing. On an injected failure the
    // inner stream is not synced.
    if (!CountWrite() || state_->writesSeen == state_->failAtWrite) {
      FailFromNowOn();
      Inject(state_->writeError);
      return false;
    }
    return inner_->Sync();
  }
  bool Truncate() override {
    // Takes its number from the same count as writes and syncs; when the fault hits, the inner
    // file keeps its length.
    if (!CountWrite() || state_->writesSeen == state_->failAtWrite) {
      FailFromNowOn();
      Inject(state_->writeError);
      return false;
    }
    return inner_->Truncate();
  }
  void SetBufferSize(size_t size) override { inner_->SetBufferSize(size); }
  bool Close() override {
    if (closed_) return true;
    closed_ = true;
    bool ok = inner_->Close();
    // The inner stream is closed by now, and its own failure takes precedence over the planned
    // one. `wrote_` is set by `Sync` and `Truncate` too, and even by a write that failed. The plan
    // is not used up: later matching closes fail as well until it is cleared.
    if (ok && wrote_ && state_->closeError &&
        ContainsIgnoringCase(path_, state_->closeErrorPath)) {
      ++state_->faultsInjected;
      injected_ = *state_->closeError;
      return false;
    }
    return ok;
  }
  bool AtEnd() const override { return inner_->AtEnd(); }
  Error LastError() const override { return injected_ ? *injected_ : inner_->LastError(); }
  std::optional<FileIdentity> Identity() const override { return inner_->Identity(); }

 private:
  // Counts one write; false when every write fails by now. Ends the process at the
  // write chosen for a stop.
  bool CountWrite() {
    FaultInjectingFileSystem::State& state = *state_;
    ++state.writesSeen;
    wrote_ = true;
    // Comes before the call is passed on, so the chosen write leaves nothing in the inner stream.
    // `_exit` runs no exit handlers and flushes no stdio buffers.
    if (state.stopAtWrite != 0 && state.writesSeen == state.stopAtWrite) {
      _exit(FaultInjectingFileSystem::kStoppedExitCode);
    }
    return !state.failingForGood;
  }
  void FailFromNowOn() {
    if (state_->persistence == FaultInjectingFileSystem::Persistence::kPersistent) {
      state_->failingForGood = true;
    }
  }
  // Returns 0 so that `Write` can hand it straight back as the number of bytes taken.
  size_t Inject(Error error) {
    ++state_->faultsInjected;
    injected_ = error;
    return 0;
  }

  std::unique_ptr<Stream> inner_;
  std::shared_ptr<FaultInjectingFileSystem::State> state_;
  std::string path_;
  std::optional<Error> injected_;
  bool wrote_ = false;
  bool closed_ = false;
};

}  // namespace

FaultInjectingFileSystem::FaultInjectingFileSystem()
    : FaultInjectingFileSystem(TheHostFileSystem()) {}

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& target)
    : FileSystemWrapper(target) {}

void FaultInjectingFileSystem::FailWrite(int nth, Error error, Persistence persistence,
                                         size_t acceptedBytes) {
  // Turns the relative `nth` into an absolute count: with 5 writes seen, `nth` 3 fails write 8.
  // Zero or less disarms the fault.
  state_->failAtWrite = nth > 0 ? state_->writesSeen + nth : 0;
  state_->writeError = error;
  state_->persistence = persistence;
  state_->acceptedBytes = acceptedBytes;
  // Planning anew also ends a persistent failure that has already begun.
  state_->failingForGood = false;
}

void FaultInjectingFileSystem::StopAtWrite(int nth) {
  state_->stopAtWrite = nth > 0 ? state_->writesSeen + nth : 0;
}

void FaultInjectingFileSystem::FailOpen(std::string_view text, Error error) {
  openFailures_.emplace_back(std::string(text), error);
}

void FaultInjectingFileSystem::FailClose(Error error, std::string_view pathPart) {
  state_->closeError = error;
  state_->closeErrorPath = std::string(pathPart);
}

void FaultInjectingFileSystem::FailDirectorySync(std::string_view pathPart) {
  directorySyncFailures_.emplace_back(pathPart);
}

void FaultInjectingFileSystem::SetFreeBytes(int drive, std::optional<uint32_t> bytes) {
  // A stored `std::nullopt` is an answer of its own; only a drive with no entry falls back to the
  // target.
  freeBytes_[drive] = bytes;
}

void FaultInjectingFileSystem::SetNow(const LocalTime& time) { now_ = time; }

void FaultInjectingFileSystem::ClearFaults() {
  state_->failAtWrite = 0;
  state_->stopAtWrite = 0;
  state_->failingForGood = false;
  state_->closeError.reset();
  openFailures_.clear();
  directorySyncFailures_.clear();
  freeBytes_.clear();
  now_.reset();
}

std::unique_ptr<Stream> FaultInjectingFileSystem::Open(std::string_view path,
                                                       std::string_view mode, Error* error) {
  // Noted before the failure check, so refused opens are listed too.
  state_->openedPaths.emplace_back(path);
  // Plans add up, and the first one added that matches decides the error.
  for (const auto& [text, failure] : openFailures_) {
    if (ContainsIgnoringCase(path, text)) {
      ++state_->faultsInjected;
      if (error != nullptr) *error = failure;
      return nullptr;
    }
  }
  std::unique_ptr<Stream> inner = target().Open(path, mode, error);
  if (!inner) return nullptr;
  return std::make_unique<FaultInjectingStream>(std::move(inner), state_, path);
}

bool FaultInjectingFileSystem::SyncDirectoryOf(std::string_view path) {
  // Noted even when the sync is then made to fail; the write count lets a test check that the sync
  // came after the writes it should follow.
  directorySyncs_.push_back({std::string(path), state_->writesSeen});
  for (const std::string& part : directorySyncFailures_) {
    if (ContainsIgnoringCase(path, part)) {
      ++state_->faultsInjected;
      return false;
    }
  }
  return target().SyncDirectoryOf(path);
}

std::optional<uint32_t> FaultInjectingFileSystem::FreeBytes(int drive) {
  auto chosen = freeBytes_.find(drive);
  if (chosen != freeBytes_.end()) return chosen->second;
  return target().FreeBytes(drive);
}

std::optional<uint32_t> FaultInjectingFileSystem::FreeBytesFor(std::string_view path) {
  auto chosen = freeBytes_.find(DriveOfPath(path));
  if (chosen != freeBytes_.end()) return chosen->second;
  return target().FreeBytesFor(path);
}

LocalTime FaultInjectingFileSystem::Now() { return now_ ? *now_ : target().Now(); }

}  // namespace zz::dos
