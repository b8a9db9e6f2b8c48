#include "console/problem_report.h"

#include <string>

#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_state.h"
#include "console/console_texts.h"

namespace zz {

using console::Screen;

namespace {

constexpr uint8_t kSuccessAttribute = 0xF1;
constexpr uint8_t kFailureAttribute = 0xCF;

const console_texts::Texts& T() { return console_texts::Get(); }

void WriteCounter(int column, uint16_t count) {
  console::WriteAt(column, 13, Format(console_texts::kCounterFormat, static_cast<unsigned>(count)));
}

// The final message centred on the prompt row.
void WriteCentred(const std::string& text, uint8_t attribute) {
  int column = (50 - static_cast<int>(text.size())) / 2;
  Screen().SetAttribute(attribute);
  Screen().MoveTo(column < 1 ? 1 : column, console::PromptRow());
  Screen().WriteAttributed(text);
}

}  // namespace

namespace {

// The report line, counted and shown.
std::string CountAndShow(ProblemKind kind, std::string_view text) {
  ProgramState& program = Program();
  const console_texts::Texts& t = T();
  bool warning = kind == ProblemKind::kWarning;
  // The whole text is kept, however long: the protocol is where it is read later.
  std::string line = Format(console_texts::kReportFormat,
                            (warning ? t.warningPrefix : t.errorsLabel).c_str(),
                            std::string(text).c_str());
  if (warning) {
    ++program.warningCount;
  } else {
    ++program.errorCount;
  }
  if (console::InWindow()) {
    WriteCounter(console::kValueColumn, program.errorCount);
    WriteCounter(47, program.warningCount);
  } else {
    Screen().Write(Format(console_texts::kNewLineFormat, line.c_str()));
  }
  return line;
}

}  // namespace

void ReportProblem(ProblemKind kind, std::string_view text, std::string_view fileName) {
  const std::string line = CountAndShow(kind, text);
  if (!fileName.empty()) {
    AppendProtocolLine(Format(console_texts::kProtocolFileFormat, T().fileMarker.c_str(),
                              std::string(fileName).c_str()));
  }
  AppendProtocolLine(Format(console_texts::kProtocolReportFormat, line.c_str()));
}

void ShowProblem(ProblemKind kind, std::string_view text) { CountAndShow(kind, text); }

void ShowFinalMessage(bool noProtocol) {
  const ProgramState& program = Program();
  const console_texts::Texts& t = T();
  // A stopped run never passes for a clean one, even when nothing was counted.
  const bool clean = program.errorCount == 0 && !program.abortedFlag;
  if (console::InWindow()) {
    if (clean) {
      // The restore's warning told what was about to happen; the percentage takes its row.
      if (console::State().restoreWarningShown) {
        for (int i = 0; i < 3; ++i) {
          console::WriteAt(1, 10 + i, std::string(t.restoreWarning[i].size(), ' '));
        }
      }
      console::WriteAt(console::kValueColumn, 10, t.fullPercent);
      WriteCentred(t.finalSuccess, kSuccessAttribute);
    } else {
      WriteCentred(program.abortedFlag ? t.finalAborted : t.finalFailure, kFailureAttribute);
    }
    // The window stays on the screen; what follows the program starts below it.
    Screen().Close();
    console::State().window = console::WindowState::kClosed;
    return;
  }
  if (clean) {
    Screen().Write(Format(console_texts::kFinalLineFormat, t.noErrors.c_str()));
  } else {
    Screen().Write(Format(console_texts::kFinalErrorLineFormat, t.errorsOccurred.c_str(),
                          noProtocol ? "" : t.seeProtocolFiles.c_str()));
  }
}

}  // namespace zz
