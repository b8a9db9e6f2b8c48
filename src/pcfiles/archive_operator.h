// What the archive and the files beside it (list, protocol) must ask of the operator:
// the next medium, a drive with room, a problem to report. They lie below the console,
// which fills this in (its ConsoleOperator); tests answer with their own.
#pragma once

#include <string_view>

namespace zz {

// Why a medium is asked for: the first time, or again after the one put in was not it
// (no archive, another one, or not the part wanted).
enum class MediumRequest { kFirst, kAgain };
enum class MediumAnswer { kInserted, kAborted };

class ArchiveOperator {
 public:
  virtual ~ArchiveOperator() = default;

  // Asks for medium `number` to be put in.
  virtual MediumAnswer AskForMedium(unsigned number, MediumRequest request) = 0;
  // An error the run counts and protocols: another run holds the archive, say.
  virtual void ReportError(std::string_view text) = 0;
  // A line for the screen alone (CP437): the protocol that could not be written.
  virtual void ShowLine(std::string_view text) = 0;
};

}  // namespace zz
