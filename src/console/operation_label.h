// The operations the console names in its status display, each with its label text.
#pragma once

namespace zz {

enum class OperationLabel {
  kConnecting,
  kScanning,
  kBackup,
  kTransfer,
  kRepeat,
  kAutomaticReset,
  kReconnectAfterReset,
  kExtract,
  kReconstruct,       // rebuilding the .LST
  kTilt,              // removing a file from the archive
  kCheck,             // reading an archive through
  kVerify,            // comparing a backup with the control
  kProtocol,          // writing the protocol
};

}  // namespace zz
