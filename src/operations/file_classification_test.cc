#include "operations/file_classification.h"

#include <gtest/gtest.h>

#include "base/testing/fresh_run_state.h"
#include "common/program_state.h"
#include "services/login_telegrams.h"

namespace zz {
namespace {

constexpr auto kText = TransferKind::kText;
constexpr auto kBinary = TransferKind::kBinary;
constexpr auto kPacked = TransferKind::kPacked;
constexpr auto kSkip = TransferKind::kSkip;
constexpr auto kNo = TransferKind::kUnsupported;

struct Case {
  const char* path;
  RunMode mode;
  bool ProgramOptions::*option;  // set beside the defaults, or none
  // The rows show the bits: a .CYC file goes binary with 0x02 but not with 0x01, and packing needs
  // 0x03, which is both features.
  uint32_t features;
  TransferKind kind;
};

class ClassifyFileTest : public ::testing::Test, private testing::FreshRunState {};

TEST_F(ClassifyFileTest, RunModeOptionsAndFeaturesDecide) {
  const Case cases[] = {
      {"QMX:\\A.H", RunMode::kBackup, nullptr, 0, kText},
      {"QMX:\\A.H", RunMode::kBackup, nullptr, 0x03, kPacked},
      {"QMX:\\P.CYC", RunMode::kBackup, nullptr, 0x02, kBinary},
      {"QMX:\\P.CYC", RunMode::kBackup, nullptr, 0x01, kNo},
      {"SYS:\\NCDATA.SYS", RunMode::kBackup, nullptr, 0, kText},
      {"SYS:\\TIMES.SYS", RunMode::kScan, nullptr, 0x03, kPacked},
      {"SYS:\\OTHER.SYS", RunMode::kBackup, nullptr, 0, kSkip},
      {"SYS:\\OTHER.SYS", RunMode::kBackup, &ProgramOptions::noSystemFilter, 0, kText},
      {"SYS:\\OTHER.DAT", RunMode::kBackup, &ProgramOptions::noSystemFilter, 0, kNo},
      {"SYS:\\OTHER.DAT", RunMode::kScan, &ProgramOptions::noSystemFilter, 0x03, kText},
      {"SYS:\\CYCLE.SYS", RunMode::kBackup, &ProgramOptions::altSystemFiles, 0, kText},
      {"SYS:\\LANGUAGE\\DE.SYS", RunMode::kBackup, &ProgramOptions::altSystemFiles, 0, kText},
      {"SYS:\\PXCYC1.DAT", RunMode::kBackup, &ProgramOptions::altSystemFiles, 0, kNo},
      {"SYS:\\NCDATA.SYS", RunMode::kBackup, &ProgramOptions::altSystemFiles, 0, kSkip},
      {"SYS:\\LB_ACT.LOG", RunMode::kBackup, &ProgramOptions::logbook, 0x03, kBinary},
      {"SYS:\\LB_OLD.LOG", RunMode::kBackup, &ProgramOptions::logbook, 0x01, kSkip},
      {"SYS:\\NCDATA.SYS", RunMode::kBackup, &ProgramOptions::logbook, 0x03, kSkip},
      {"SYS:\\KERNEL.DMP", RunMode::kKernelDump, nullptr, 0x02, kBinary},
      {"SYS:\\KERNEL.DMP", RunMode::kKernelDump, nullptr, 0x01, kNo},
      {"QMX:\\A.CYC", RunMode::kRestore, nullptr, 0x02, kBinary},
      {"QMX:\\A.H", RunMode::kRestore, nullptr, 0x03, kText},
      {"sys:\\ncdata.sys", RunMode::kBackup, nullptr, 0, kText},  // not "SYS:": compared as written
  };
  for (const Case& c : cases) {
    Program() = ProgramState{};
    if (c.option != nullptr) Program().options.*c.option = true;
    Program().controlFeatureFlags = c.features;
    EXPECT_EQ(ClassifyFile(c.path, c.mode), c.kind) << c.path << " mode " << static_cast<int>(c.mode);
  }
  Program() = ProgramState{};
  Program().options.compress = false;
  Program().controlFeatureFlags = 0x03;
  EXPECT_EQ(ClassifyFile("QMX:\\A.H", RunMode::kBackup), kText);
  EXPECT_FALSE(BackupIsPacked());
}

TEST_F(ClassifyFileTest, EstimatesByKind) {
  EXPECT_EQ(ArchiveEstimate(kText, 1000), 1500u);
  EXPECT_EQ(ArchiveEstimate(kPacked, 1000), 500u);
  EXPECT_EQ(ArchiveEstimate(kBinary, 1000), 1000u);
  EXPECT_EQ(ArchiveEstimate(kText, 3), 4u);
  // A file that is not saved must not raise the estimate.
  EXPECT_EQ(ArchiveEstimate(kSkip, 1000), 0u);
}

}  // namespace
}  // namespace zz
