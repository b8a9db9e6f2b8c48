/*
 * Checks the classification with a table of paths, run modes, options and feature flags, each row
 * starting from a reset program state, and the size estimate with a few fixed sizes. Rows that
 * share a path and differ in one input show which rule takes precedence.
 */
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
  uint16_t mode;
  uint16_t options;  // added to the defaults
  // The rows show the bits: a .CYC file goes binary with 0x02 but not with 0x01, and packing needs
  // 0x03, which is both features.
  uint32_t features;
  TransferKind kind;
};

class ClassifyFileTest : public ::testing::Test, private testing::FreshRunState {};

TEST_F(ClassifyFileTest, RunModeOptionsAndFeaturesDecide) {
  // The restore rows run without a packed archive open, so "QMX:\A.H" is text even with both
  // features. "SYS:\OTHER.DAT" is unsupported in a backup but text in a scan, where the unfiltered
  // case is decided before the extension is looked at.
  const Case cases[] = {
      {"QMX:\\A.H", kModeBackup, 0, 0, kText},
      {"QMX:\\A.H", kModeBackup, 0, 0x03, kPacked},
      {"QMX:\\P.CYC", kModeBackup, 0, 0x02, kBinary},
      {"QMX:\\P.CYC", kModeBackup, 0, 0x01, kNo},
      {"SYS:\\NCDATA.SYS", kModeBackup, 0, 0, kText},
      {"SYS:\\TIMES.SYS", kModeScan, 0, 0x03, kPacked},
      {"SYS:\\OTHER.SYS", kModeBackup, 0, 0, kSkip},
      {"SYS:\\OTHER.SYS", kModeBackup, kOptNoSystemFilter, 0, kText},
      {"SYS:\\OTHER.DAT", kModeBackup, kOptNoSystemFilter, 0, kNo},
      {"SYS:\\OTHER.DAT", kModeScan, kOptNoSystemFilter, 0x03, kText},
      {"SYS:\\CYCLE.SYS", kModeBackup, kOptAltSystemFiles, 0, kText},
      {"SYS:\\LANGUAGE\\DE.SYS", kModeBackup, kOptAltSystemFiles, 0, kText},
      {"SYS:\\PXCYC1.DAT", kModeBackup, kOptAltSystemFiles, 0, kNo},
      {"SYS:\\NCDATA.SYS", kModeBackup, kOptAltSystemFiles, 0, kSkip},
      {"SYS:\\LB_ACT.LOG", kModeBackup, kOptLogbook, 0x03, kBinary},
      {"SYS:\\LB_OLD.LOG", kModeBackup, kOptLogbook, 0x01, kSkip},
      {"SYS:\\NCDATA.SYS", kModeBackup, kOptLogbook, 0x03, kSkip},
      {"SYS:\\KERNEL.DMP", kModeKernelDump, 0, 0x02, kBinary},
      {"SYS:\\KERNEL.DMP", kModeKernelDump, 0, 0x01, kNo},
      {"QMX:\\A.CYC", kModeRestore, 0, 0x02, kBinary},
      {"QMX:\\A.H", kModeRestore, 0, 0x03, kText},
      {"sys:\\ncdata.sys", kModeBackup, 0, 0, kText},  // not "SYS:": compared as written
  };
  for (const Case& c : cases) {
    // Options are only added to the flags, so without the reset those of one row would carry over
    // into the next.
    ResetProgramState();
    Program().optionFlags |= c.options;
    Program().controlFeatureFlags = c.features;
    EXPECT_EQ(ClassifyFile(c.path, c.mode), c.kind) << c.path << " mode " << c.mode;
  }
  // The table can add options but not take one away, so the case with compression off stands
  // apart.
  ResetProgramState();
  Program().optionFlags &= static_cast<uint16_t>(~kOptCompress);
  Program().controlFeatureFlags = 0x03;
  EXPECT_EQ(ClassifyFile("QMX:\\A.H", kModeBackup), kText);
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
