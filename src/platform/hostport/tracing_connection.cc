/*
 * Forwards calls to an inner connection and records what passes in a WireTrace. Sent bytes are
 * recorded after the inner connection has taken them, received bytes before the caller's handler
 * sees them. Changes of line settings and modem lines become notes, while the calls themselves are
 * passed on every time.
 */
#include "platform/hostport/tracing_connection.h"

#include <cstdio>

namespace zz::hostport {

TracingConnection::TracingConnection(std::unique_ptr<HostConnection> inner,
                                     std::shared_ptr<WireTrace> trace)
    : inner_(std::move(inner)), trace_(std::move(trace)) {
  if (std::string note = inner_->LineNote(); !note.empty()) trace_->Note(note);
}

TracingConnection::~TracingConnection() { Close(); }

void TracingConnection::Start(ReceiveHandler handler) {
  // The callback holds its own share of the trace and no pointer to this object, so the trace
  // lives as long as the callback does.
  inner_->Start([trace = trace_, handler = std::move(handler)](const uint8_t* data, size_t size) {
    trace->Received(data, size);
    handler(data, size);
  });
}

// Only what the connection took is traced as sent.
bool TracingConnection::Write(const uint8_t* data, size_t size) {
  bool ok = inner_->Write(data, size);
  if (ok) trace_->Sent(data, size);
  NoteFailure(!ok);
  return ok;
}

WriteOutcome TracingConnection::WriteAvailable(const uint8_t* data, size_t size) {
  WriteOutcome outcome = inner_->WriteAvailable(data, size);
  if (outcome.taken > 0) trace_->Sent(data, outcome.taken);
  NoteFailure(outcome.failed);
  return outcome;
}

void TracingConnection::NoteFailure(bool failed) {
  // Noted only on the change from working to failed; a later write that does not fail arms the
  // note again.
  if (failed && !writeFailed_) trace_->Note("write failed: the connection is down");
  writeFailed_ = failed;
}

void TracingConnection::SetLine(const LineSettings& settings) {
  // lineTraced_ makes the first call count even when its settings equal the initial line_.
  if (!lineTraced_ || !(settings == line_)) {
    char text[64];
    std::snprintf(text, sizeof text, "line %u %d%c%d", settings.baud, settings.dataBits,
                  settings.parity, settings.stopBits);
    trace_->Note(text);
    lineTraced_ = true;
    line_ = settings;
  }
  inner_->SetLine(settings);
}

void TracingConnection::SetModemLines(bool dtr, bool rts) {
  // Gives 0 to 3, so the initial -1 differs from every state and the first call is noted.
  int lines = (dtr ? 1 : 0) | (rts ? 2 : 0);
  if (lines != modemLines_) {
    trace_->Note(std::string("DTR ") + (dtr ? "on" : "off") + ", RTS " + (rts ? "on" : "off"));
    modemLines_ = lines;
  }
  inner_->SetModemLines(dtr, rts);
}

void TracingConnection::Close() {
  // The destructor calls Close too; the flag keeps "closed" from being noted twice.
  if (closed_) return;
  closed_ = true;
  inner_->Close();
  trace_->Note("closed");
}

std::string TracingConnection::Describe() const { return inner_->Describe(); }

OpenResult WrapInTrace(std::unique_ptr<HostConnection> inner, const std::string& tracePath) {
  std::string error;
  std::unique_ptr<WireTrace> trace = WireTrace::OpenFile(tracePath, inner->Describe(), &error);
  if (!trace) {
    inner->Close();
    return OpenResult::Failure(error);
  }
  return {std::make_unique<TracingConnection>(std::move(inner), std::move(trace)), {}};
}

}  // namespace zz::hostport
