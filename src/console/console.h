// The operator console: status display (line mode or status window), prompts, problem
// reports and the final message. Every text is CP437; the terminal shows it as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zz {

enum class OperationLabel {
  kConnecting,
  kScanning,
  kBackup,
  kTransfer,
  kRepeat,
  kAutomaticReset,
  kReconnectAfterReset,
  kExtract,
  kReconstruct,       // rebuilding the .LST
  kTilt,              // removing a file from the archive
  kProtocol,          // writing the protocol
};

enum class ProblemKind { kWarning, kError };

void OpenConsole();
void ShowPortLine();
void ShowOperation(OperationLabel label);
void ShowSourcePath(std::string_view path);
void ShowCurrentFile(std::string_view text);
void ShowSize(uint32_t bytes);
void ShowPcSize(uint32_t bytes);
void ShowProgress(uint32_t position);

// 0 continue, 1 abort.
int AskForMedium(unsigned medium);
// 0 continue, 1 abort.
int AskPowerCycle();
// 1 yes, 5 no.
int AskRestoreConfirmation();
// 1 overwrite, 0 keep.
int AskOverwrite();

// Counts, shows and records a problem; `fileName` empty means none.
void ReportProblem(ProblemKind kind, std::string_view text, std::string_view fileName = {});
// Counts and shows a problem whose protocol line the caller writes in a form of its own.
void ShowProblem(ProblemKind kind, std::string_view text);
void ShowFinalMessage(bool noProtocol);

// Plain text output for the frame's own messages (usage screens, the abort message).
void ClearScreen();
void WriteText(std::string_view cp437);

std::string ShortenPath(std::string_view text, size_t width);
// 0 enough space, 1 not enough; `difference` gets free - needed (signed 32-bit).
int CheckDiskSpace(int drive, uint32_t needed, int32_t& difference,
                   std::string_view path = {});
uint32_t FreeBytesOnDrive(std::string_view path);
std::string ReplaceExtension(std::string_view name, std::string_view extension);
std::string AddDefaultExtension(std::string_view name, std::string_view extension);

// Drops the console's per-run state (dot counter, open window) for tests.
void ResetConsole();

}  // namespace zz
