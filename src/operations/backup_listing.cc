#include "operations/backup_listing.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "common/program_state.h"
#include "operations/check_texts.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"

namespace zz {

BackupListing TakeBackupListing() {
  BackupListing listing;
  bool inList = false;
  enum class Follows { kNothing, kMedium, kPath } follows = Follows::kNothing;
  unsigned medium = 0;
  bool endFollows = false;  // the medium section behind the last entry gives where it ends
  std::string line;
  while (!TheReadList().lines.empty()) {
    TakeListLine(line);
    const Follows value = std::exchange(follows, Follows::kNothing);
    const bool afterEntry = std::exchange(endFollows, false);
    if (value == Follows::kMedium) {
      medium = list_file::MediumNumberOfLine(line);
      listing.lastMedium = std::max(listing.lastMedium, medium);
      if (afterEntry && !listing.files.empty()) listing.files.back().endMedium = medium;
    } else if (value == Follows::kPath) {
      listing.reconstructed = line == list_file::kPathReconstructed;
      listing.source = line;
    } else if (line.starts_with('[')) {
      // Every other section ends the files: the statistics behind them, say.
      inList = line.starts_with(list_file::kBackupList);
      if (line.starts_with(list_file::kMedium)) {
        follows = Follows::kMedium;
        endFollows = afterEntry;
      }
      if (line.starts_with(list_file::kPath)) follows = Follows::kPath;
    } else if (inList) {
      // An entry keeps at most 79 characters of its path, as the archive does.
      std::string path(ListEntryPath(line));
      if (path.size() > kMaxNameLength) path.resize(kMaxNameLength);
      listing.files.push_back({path, ListEntrySize(line), medium, medium});
      endFollows = true;
    }
  }
  return listing;
}

namespace {

// The sizes a list may give for a file: its bytes, or (an added PC text file) its
// bytes with CR LF line ends; a rebuilt list gives what its first medium stores.
bool SizeAgrees(uint32_t listed, const CheckedFile& file, bool reconstructed) {
  if (reconstructed) return listed == file.firstPartSize;
  return listed == file.dataSize || listed == file.dataSize + file.lineFeeds;
}

}  // namespace

unsigned CompareListing(const BackupListing& listing, const ArchiveCheck& check,
                        const ArchiveCheck::Report& report) {
  unsigned disagreements = 0;
  auto disagree = [&](std::string_view path, const std::string& text) {
    ++disagreements;
    report(ArchiveCheck::Severity::kError, path, text);
  };
  std::map<std::string_view, const CheckedFile*> stored;
  for (const CheckedFile& file : check.Files()) stored.emplace(file.name, &file);
  // A file added again later is listed again: its last line holds.
  std::map<std::string_view, const ListedBackupFile*> listed;
  for (const ListedBackupFile& entry : listing.files) listed[entry.path] = &entry;
  for (const ListedBackupFile& entry : listing.files) {
    if (listed[entry.path] != &entry) continue;
    const auto found = stored.find(entry.path);
    if (found == stored.end()) {
      // A tilt marks the entry and leaves its line: no disagreement.
      if (!check.DeletedNamed(entry.path)) disagree(entry.path, check_texts::NotInArchive());
      continue;
    }
    const CheckedFile& file = *found->second;
    if (entry.size && !file.damaged && !SizeAgrees(*entry.size, file, listing.reconstructed)) {
      disagree(entry.path, check_texts::SizeDiffers(*entry.size, listing.reconstructed
                                                                     ? file.firstPartSize
                                                                     : file.dataSize));
    }
    if (entry.medium != 0 && entry.medium != file.firstMedium) {
      disagree(entry.path, check_texts::MediumDiffers(entry.medium, file.firstMedium));
    }
  }
  for (const CheckedFile& file : check.Files()) {
    // A name no list can hold is left out of it on purpose.
    if (!listed.contains(file.name) && list_file::IsListablePath(file.name)) {
      disagree(file.name, check_texts::NotListed());
    }
  }
  return disagreements;
}

}  // namespace zz
