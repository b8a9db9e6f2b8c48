#include "operations/result_report.h"

#include "console/problem_report.h"
#include "operations/operation_texts.h"
#include "services/control_file_send.h"
#include "services/result_message.h"

namespace zz {

void ReportResult(ResultCode code, std::string_view path) {
  // A packed file found damaged in the archive is the backup's fault, not the line's.
  ReportProblem(ProblemKind::kError,
                code == kResultPackedStreamDamaged ? operation_texts::PackedEntryDamaged()
                                                   : ResultMessage(code),
                path);
}

}  // namespace zz
