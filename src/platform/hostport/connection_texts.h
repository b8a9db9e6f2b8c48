// Why a host connection cannot be used, as the screen says it (German, like the rest of
// the program's texts, in UTF-8: the program's console converts them). A reason that
// the system gives (strerror) is quoted as it comes.
#pragma once

#include <string>

namespace zz::hostport::connection_texts {

std::string InUseByAnotherProgram(const std::string& path);
std::string InUseByProcess(const std::string& path, int pid, const std::string& lockPath);
std::string InUseByThisProgram(const std::string& path, const std::string& lockPath);
std::string LockKeepsComingBack(const std::string& path, const std::string& lockPath);
std::string LockFileProblem(const std::string& lockPath, const std::string& reason);
std::string CannotOpen(const std::string& path, const std::string& reason);
std::string NotASerialDevice(const std::string& path);
// The device's group (dialout on Debian) grants the right to use it.
std::string NeedsGroup(const std::string& path, const std::string& group);
// Only the device's owner may use it (its group may not read and write it).
std::string OwnerOnly(const std::string& path, const std::string& owner);
std::string LibraryNotSetUp(const std::string& connection);
std::string CannotSetUp(const std::string& connection, const std::string& reason);
std::string CannotConnect(const std::string& connection, const std::string& reason);
// A connection text that ZIZEZAZ_COM<n> may hold but does not.
std::string NotHostAndPort(const std::string& text, const std::string& prefix);
std::string NoDeviceNamed();
std::string UnsupportedDevicePath(const std::string& text);
std::string CannotWriteTrace(const std::string& path, const std::string& reason);

}  // namespace zz::hostport::connection_texts
