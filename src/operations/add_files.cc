#include "operations/add_files.h"

#include <vector>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "link/keyboard_poll.h"
#include "operations/add_list.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

namespace {

bool ArchiveIsNew(uint16_t mode) { return mode == kCreatedPlain || mode == kCreatedPacked; }

void WriteListHead(bool newArchive, uint32_t total) {
  const ProgramState& program = Program();
  if (newArchive) {
    AppendListDirect(list_file::kListFileHeader);
    AppendListDirect(LinePiece(list_file::kDate));
    AppendListDirect(LinePiece(RunDateText()));
    AppendListDirect(LinePiece(list_file::kPath));
    AppendListDirect(LinePiece(list_file::PcFilesFromLine(program.fileArgument)));
    AppendListDirect(LinePiece(list_file::kTargetSize));
    AppendListDirect("\n" + std::to_string(total));
    AppendListDirect(LinePiece(list_file::kBackupList));
  } else {
    AppendListDirect("\n; " + RunDateText());
    AppendListDirect(list_file::kCommentFilesAdded);
  }
}

// ESC stops adding; any other waiting key is dropped.
bool OperatorStopped() {
  if (!KeyWaiting()) return false;
  return ReadKey() == 27;
}

}  // namespace

int RunAddFiles() {
  ProgramState& program = Program();
  CreateArchiveState();
  std::vector<AddListItem> items;
  uint32_t total = 0;
  if (ReadAddList(program.fileArgument, items, total) != 0) FatalExit(0, {});

  const bool compress = program.HasOption(kOptCompress);
  if (OpenArchive(program.backupFileName, compress ? kUpdatePacked : kUpdatePlain) != kOpenOk) {
    FatalExit(0, operation_texts::ArchiveDamaged());
  }
  if (ReadDirectory() != 0) FatalExit(0, operation_texts::DirectoryUnreadable());
  if (OpenListForAppend(program.backupFileName) != 0) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  const bool newArchive = ArchiveIsNew(GetArchiveMode());
  const bool packed = ArchivePacked();
  WriteListHead(newArchive, total);

  for (const AddListItem& item : items) {
    ShowCurrentFile(item.pcPath);
    if (AddPcFile(item.pcPath, item.target, packed) == kAddPcFileOk) {
      // Only an older entry of the name is superseded, never the one just added.
      if (!newArchive && MarkEntryReplaced(item.target) == 0) {
        AppendProtocolLine(LinePiece(list_file::kCommentFileReplaced));
        AppendListDirect(LinePiece(list_file::kCommentFileReplaced));
      }
      AppendListDirect(LinePiece(list_file::ListEntryLine(item.target, item.size)));
      AppendProtocolLine("\n" + item.pcPath + " " + item.target);
    } else {
      AppendProtocolLine("\n" + operation_texts::InsertError() + " " + item.pcPath);
    }
    if (OperatorStopped()) {
      WriteDirectory();
      CloseArchive();
      FatalExit(kResultAborted, {});
    }
  }
  const bool written = WriteDirectory() == 0;
  const bool closed = CloseArchive();
  if (!written || !closed) FatalExit(0, operation_texts::ArchiveWriteError());
  return 0;
}

}  // namespace zz
