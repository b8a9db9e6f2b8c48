// Texts of the archive check (CP437): its protocol's sections and its problem reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zz::check_texts {

inline constexpr std::string_view kHeader = "QMX BACKUP Check Protocol - Version 1.0";
inline constexpr std::string_view kCheckFiles = "[CHECKFILES]";
inline constexpr std::string_view kSummary = "[SUMMARY]";

// The archive's layout.
std::string OtherArchiveKind(unsigned medium);
const std::string& HeaderCut();
const std::string& Unfinished();
std::string DirectoryOutsideFile(uint32_t offset, uint64_t length);
const std::string& DirectoryCut();
const std::string& NameTooLong();
const std::string& EmptyName();
std::string BadContinuedFlag(unsigned flag);
const std::string& ContinuedNotLast();
std::string DataOutside(uint32_t offset, uint32_t size);
std::string Overlaps(std::string_view other);
const std::string& Duplicate();
std::string ContinuationMissing(unsigned medium);
// An entry's data.
const std::string& DataCut();
const std::string& PackedDamaged();
const std::string& NotCheckedNoMemory();
// The list against the archive.
const std::string& ListMissing();
const std::string& NotListed();
const std::string& NotInArchive();
std::string SizeDiffers(uint32_t listed, uint64_t stored);
std::string MediumDiffers(unsigned listed, unsigned stored);
// The summary.
std::string FilesChecked(unsigned count);
std::string FilesDamaged(unsigned count);
std::string ListDisagreements(unsigned count);

}  // namespace zz::check_texts
