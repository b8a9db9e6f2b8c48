// A connection that writes a wire trace of everything passing through another one.
#pragma once

#include <memory>
#include <string>

#include "platform/hostport/host_connection.h"
#include "platform/hostport/wire_trace.h"

namespace zz::hostport {

class TracingConnection final : public HostConnection {
 public:
  TracingConnection(std::unique_ptr<HostConnection> inner, std::shared_ptr<WireTrace> trace);
  ~TracingConnection() override;

  void Start(ReceiveHandler handler) override;
  bool Write(const uint8_t* data, size_t size) override;
  WriteOutcome WriteAvailable(const uint8_t* data, size_t size) override;
  int ReceiveDescriptor() const override { return inner_->ReceiveDescriptor(); }
  size_t TakeReceived() override { return inner_->TakeReceived(); }
  TransmitPacing Pacing() const override { return inner_->Pacing(); }
  size_t OutputQueued() override { return inner_->OutputQueued(); }
  bool Failed() const override { return inner_->Failed(); }
  void SetLine(const LineSettings& settings) override;
  void SetModemLines(bool dtr, bool rts) override;
  void Close() override;
  std::string Describe() const override;
  std::string LineNote() const override { return inner_->LineNote(); }

 private:
  void NoteFailure(bool failed);

  std::unique_ptr<HostConnection> inner_;
  std::shared_ptr<WireTrace> trace_;
  // Repeated settings (the UART is reprogrammed often with the same values) are
  // traced once.
  bool lineTraced_ = false;
  LineSettings line_;
  int modemLines_ = -1;
  bool writeFailed_ = false;
  bool closed_ = false;
};

// Wraps `inner` in a trace appended to `tracePath`; a failure when the file cannot be
// written (the connection is closed then).
OpenResult WrapInTrace(std::unique_ptr<HostConnection> inner, const std::string& tracePath);

}  // namespace zz::hostport
