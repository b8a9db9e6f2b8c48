// The host connection behind COM<n>, chosen by the environment:
//   ZIZEZAZ_COM<n>   what the port is (see connection_address.h); default /dev/ttyS<n-1>
//   ZIZEZAZ_TRACE    a file that gets every byte on the line and every telegram
#pragma once

#include <functional>
#include <string>

#include "platform/hostport/host_connection.h"

namespace zz::hostport {

// Opens the connection of COM`comNumber` (1..4). On failure the result holds a message
// naming the device (or the variable, when its value is malformed).
OpenResult OpenHostConnection(int comNumber);

// The same for an explicit connection text; `tracePath` empty means no trace.
OpenResult OpenHostConnectionFromText(const std::string& text, const std::string& tracePath);

// How the software PC obtains the connection of a COM port; tests hand it an
// in-process wire instead of OpenHostConnection.
using ConnectionFactory = std::function<OpenResult(int comNumber)>;

std::string ComVariableName(int comNumber);
std::string DefaultComDevice(int comNumber);
// What COM`comNumber` is mapped to: the variable's value, else the default device.
std::string ComConnectionText(int comNumber);

}  // namespace zz::hostport
