/*
 * Calls the program's entry as a function, with the file system, screen and keys swapped for the
 * test's own while it runs. The screen is kept from run to run, so each run notes where its output
 * starts, and success is read from that output instead of the exit code.
 */
#include "tests/crash/program_in_process.h"

#include "base/run_state.h"
#include "charset/cp437.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

// The program's entry (src/frame/main.cc), built under this name for these tests.
int ZizezazMain(int argc, char** argv);

namespace zz::testing {

namespace {

dos::DriveTable DrivesBelow(const std::string& root) {
  // Both directories must exist before a run: D: is mapped to one, and the other becomes the
  // current directory.
  dos::MakeHostDirectory(ProgramInProcess::DirectoryOf(root));
  dos::MakeHostDirectory(ProgramInProcess::WorkingDirectoryOf(root));
  dos::DriveTable drives;
  drives.Map('D', ProgramInProcess::DirectoryOf(root));
  return drives;
}

}  // namespace

ProgramInProcess::ProgramInProcess(const std::string& hostRoot)
    : root_(hostRoot), host_(DrivesBelow(hostRoot)) {}

int ProgramInProcess::Run(const std::vector<std::string>& args) { return Run(args, host_); }

int ProgramInProcess::Run(const std::vector<std::string>& args, dos::FileSystem& files) {
  host_.ForgetHostNames();
  dos::ScopedHostDirectory inWork(WorkingDirectoryOf(root_));
  dos::ScopedFileSystem useFiles(files);
  terminal::ScopedScreen useScreen(screen_);
  terminal::ScopedKeySource useKeys(keys_);
  runStart_ = screen_.LineOutput().size();
  std::vector<std::string> words = {"zizezaz"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not grow from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int code = ZizezazMain(static_cast<int>(words.size()), argv.data());
  // Must come before the scoped objects above end, because files still open are closed here and
  // that has to go through `files`.
  ResetRunStates();
  return code;
}

bool ProgramInProcess::LastRunSucceeded() const {
  return ScreenOfLastRun().find(Cp437("Kein Fehler aufgetreten")) != std::string::npos;
}

}  // namespace zz::testing
