/*
 * Turns a COM number or an explicit text into an open connection. Both entry points meet in Open,
 * which parses the text, opens the address and, if a trace path is given, wraps the connection in
 * a trace. The environment is read anew at each open by number.
 */
#include "platform/hostport/open_host_connection.h"

#include <cstdlib>
#include <variant>

#include "platform/hostport/connection_address.h"
#include "platform/hostport/gensio_connection.h"
#include "platform/hostport/tracing_connection.h"
#include "platform/hostport/uucp_lock.h"

namespace zz::hostport {

namespace {

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // An unset variable reads as empty, since a string cannot be built from null.
  return value != nullptr ? value : "";
}

OpenResult Open(const std::string& text, const std::string& tracePath,
                const std::string& variable) {
  ParsedAddress parsed = ParseConnectionAddress(text);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    return OpenResult::Failure(variable.empty() ? *problem : variable + ": " + *problem);
  }
  OpenResult result =
      OpenGensioConnection(std::get<ConnectionAddress>(parsed), UucpLock::SystemLockDirectory());
  // A failed result goes back untouched, so its message survives and no null connection is
  // wrapped.
  if (!result || tracePath.empty()) return result;
  return WrapInTrace(std::move(result.connection), tracePath);
}

}  // namespace

std::string ComVariableName(int comNumber) { return "ZIZEZAZ_COM" + std::to_string(comNumber); }

std::string DefaultComDevice(int comNumber) {
  // COM numbers start at 1 and ttyS numbers at 0: COM1 is /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string ComConnectionText(int comNumber) {
  std::string text = Environment(ComVariableName(comNumber));
  return text.empty() ? DefaultComDevice(comNumber) : text;
}

OpenResult OpenHostConnection(int comNumber) {
  return Open(ComConnectionText(comNumber), Environment("ZIZEZAZ_TRACE"),
              ComVariableName(comNumber));
}

OpenResult OpenHostConnectionFromText(const std::string& text, const std::string& tracePath) {
  return Open(text, tracePath, "");
}

}  // namespace zz::hostport
