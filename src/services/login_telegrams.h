// Logins, logout and identification of the control.
//
//   A_LG  "A_LG", user name (at most 15 characters), NUL          answered by T_OK
//   A_LO  "A_LO" alone, or with a user name and NUL as A_LG       answered by T_OK
//   R_VR  "R_VR"       answered by S_VR: four NUL-terminated texts (at most 68 bytes)
//   R_PR  "R_PR"       answered by S_PR: 252 bytes of parameters (at most 256 bytes);
//                      byte 101 of the telegram holds the feature flags
//   C_CC  "C_CC", command number (16 bits, big-endian)             answered by T_OK
//
// Each service returns the exchange's result unchanged and changes nothing on failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result_code.h"

namespace zz {

// The two logins the program holds at once, opened and closed in this order.
inline constexpr std::string_view kInspectUser = "INSPECT";
inline constexpr std::string_view kFileSystemUser = "FILESYS";

// Feature flags of the control (S_PR byte 101).
inline constexpr uint32_t kFeaturePacking = 0x01;      // with 0x02: packed transfers
inline constexpr uint32_t kFeatureBinary = 0x02;       // binary transfers, automatic reset
inline constexpr uint32_t kFeatureKeepsCase = 0x08;    // names are sent as written
inline constexpr uint32_t kFeatureLargeBlocks = 0x10;  // C_CC 3; R_DR carries a byte

inline constexpr uint16_t kCommandReset = 1;
inline constexpr uint16_t kCommandBeforeTimes = 2;
inline constexpr uint16_t kCommandLargeBlocks = 3;

inline constexpr size_t kVersionTextLength = 16;
inline constexpr size_t kParameterRecordSize = 252;

// The parameter data of S_PR, with its numbers in host order.
struct ParameterRecord {
  std::array<uint8_t, kParameterRecordSize> bytes{};  // as received; zeros past a short reply
  std::array<uint32_t, 14> numbers{};                 // at record offsets 0, 4, ..., 52
  std::array<uint16_t, 2> shortNumbers{};             // at record offsets 72 and 74
  uint8_t FeatureFlags() const { return bytes[97]; }
};

// The four texts of S_VR, each at most 16 characters: identification, NC software
// number, and two the program does not use.
struct VersionTexts {
  std::array<std::string, 4> texts;
  const std::string& Ident() const { return texts[0]; }
  const std::string& SoftwareNumber() const { return texts[1]; }
};

// "DNC" also clears the pending message state first.
ResultCode Login(std::string_view user);
// Empty `user`: the bare A_LO. Waits 100 ms afterwards whatever the result; success
// returns the telegram size to 256.
ResultCode Logout(std::string_view user);
ResultCode ReadVersion(VersionTexts& version);
// Success stores the feature flags in the program state.
ResultCode ReadParameters(ParameterRecord* record);
ResultCode ControlCommand(uint16_t number);
// C_CC 3; success allows telegrams of 1024 bytes.
ResultCode SelectLargeBlocks();

}  // namespace zz
