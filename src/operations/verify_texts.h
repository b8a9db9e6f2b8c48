// Texts of the comparison of a backup with the control (CP437): its protocol's
// sections, the verdicts on files that differ and the summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zz::verify_texts {

inline constexpr std::string_view kHeader = "QMX BACKUP Verify Protocol - Version 1.0";
inline constexpr std::string_view kVerifyFiles = "[VERIFYFILES]";
inline constexpr std::string_view kSummary = "[SUMMARY]";

const std::string& Changed();
std::string ChangedSize(uint32_t onControl, uint32_t inBackup);
const std::string& MissingOnControl();
const std::string& NewOnControl();
const std::string& SelectionUnknown();

std::string FilesUnchanged(unsigned count);
std::string FilesChanged(unsigned count);
std::string FilesMissing(unsigned count);
std::string FilesNew(unsigned count);
std::string FilesNotCompared(unsigned count);

}  // namespace zz::verify_texts
