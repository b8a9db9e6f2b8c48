// The operator console's status display: banner, labels and values, progress, in line
// mode or in the status window. Every text is CP437; the terminal shows it as UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/operation_label.h"

namespace zz {

void OpenConsole();
void ShowPortLine();
void ShowOperation(OperationLabel label);
void ShowSourcePath(std::string_view path);
void ShowCurrentFile(std::string_view text);
void ShowSize(uint32_t bytes);
void ShowPcSize(uint32_t bytes);
void ShowProgress(uint32_t position);

// Plain text output for the frame's own messages (usage screens, the abort message).
void ClearScreen();
void WriteText(std::string_view cp437);

}  // namespace zz
