// Problem reports (counted, shown, recorded in the protocol) and the final message.
#pragma once

#include <string_view>

namespace zz {

enum class ProblemKind { kWarning, kError };

// Counts, shows and records a problem; `fileName` empty means none.
void ReportProblem(ProblemKind kind, std::string_view text, std::string_view fileName = {});
// Counts and shows a problem whose protocol line the caller writes in a form of its own.
void ShowProblem(ProblemKind kind, std::string_view text);
void ShowFinalMessage(bool noProtocol);

}  // namespace zz
