#include "pcfiles/list_file_texts.h"

namespace zz::list_file {

std::string ListEntryLine(std::string_view controlPath, uint32_t size) {
  return std::string(controlPath) + "\t\t" + std::to_string(size);
}

std::string MediumLine(unsigned medium) { return "Disk #" + std::to_string(medium); }

std::string ByteCountLine(uint32_t bytes) { return std::to_string(bytes) + " Byte"; }

std::string KiloByteEstimateLine(uint32_t bytes) {
  return std::to_string(bytes >> 10) + " kByte (approx.)";
}

std::string OverrunLine(int overruns) { return "Overrun: " + std::to_string(overruns); }

std::string BlockRetryLine(int retries) { return "Block retry: " + std::to_string(retries); }

std::string PcFilesFromLine(std::string_view addListName) {
  return "PC files from " + std::string(addListName);
}

std::string CommentLine(std::string_view text) { return "; " + std::string(text); }

}  // namespace zz::list_file
