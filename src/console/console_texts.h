// The texts of the operator console, CP437, each once.
#pragma once

#include <array>
#include <string>

#include "console/operation_label.h"

namespace zz {

// printf formatting into a string, for the format table below.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zz

namespace zz::console_texts {

struct LabelText {
  std::string text;
  const char* windowFormat;  // at 1,6
  const char* lineFormat;    // always starts a new line
};

struct Texts {
  std::string windowBanner;
  std::string lineBanner;
  std::string scanFileLabel;
  std::string backupFileLabel;
  std::string escapeHint;
  std::string restoreSourceLabel;
  std::string backupSourceLabel;
  std::string doneLabel;
  std::string errorsLabel;  // also the prefix of an error's report line
  std::string warningsLabel;
  std::string warningPrefix;
  std::string pathLabel;
  std::string sizeLabel;
  std::string pcSizeLabel;
  std::string connection;
  std::string established;
  std::string fileMarker;  // protocol line before a report that names a file
  std::string insertMedium;  // a printf format with the medium number
  std::string powerCycle;
  std::array<std::string, 3> restoreWarning;
  std::string restoreQuestion;
  std::string overwriteQuestion;
  std::string replaceIncompleteQuestion;  // a backup with files left out over a whole one
  std::string separator;
  std::string fullPercent;
  std::string finalSuccess;
  std::string finalAborted;
  std::string finalFailure;
  std::string noErrors;
  std::string errorsOccurred;
  std::string seeProtocolFiles;
  std::string windowTooSmall;  // a printf format with the window's columns and rows
  std::string wrongMedium;
  std::array<LabelText, static_cast<size_t>(OperationLabel::kProtocol) + 1> labels;  // by OperationLabel
};

const Texts& Get();

inline const LabelText& Label(OperationLabel label) {
  return Get().labels[static_cast<size_t>(label)];
}

// Formats, as printf formats.
inline constexpr const char* kFileLineFormat = "%s %s\n\n";
inline constexpr const char* kPortLineFormat = "\n%s Port %s, %s Baud, %s, NC %s %s\n";
inline constexpr const char* kPortLineIrqFormat = "\n%s Port %s, IRQ %i, %s Baud, %s, NC %s %s\n";
inline constexpr const char* kFieldFormat = "%-34s";
inline constexpr const char* kBytesFormat = "%lu Byte";
inline constexpr const char* kKiloBytesFormat = "%lu kByte";
inline constexpr const char* kPercentFormat = "%u %%";
inline constexpr const char* kPcSizeLabelFormat = "%-17s";
inline constexpr const char* kLabelValueLineFormat = "\n%s %s";
inline constexpr const char* kNewLineFormat = "\n%s";
inline constexpr const char* kPromptLineFormat = "\n%s ";
inline constexpr const char* kReportFormat = "%s %s";
inline constexpr const char* kCounterFormat = "%-4u";
inline constexpr const char* kProtocolFileFormat = "\n; %s %s";
inline constexpr const char* kProtocolReportFormat = "\n; %s";
inline constexpr const char* kFinalLineFormat = "\n%s\n";
inline constexpr const char* kFinalErrorLineFormat = "\n%s%s\n";

}  // namespace zz::console_texts
