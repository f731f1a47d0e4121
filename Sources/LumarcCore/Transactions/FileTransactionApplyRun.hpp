#pragma once

// The state one apply carries from batch to batch; shared by the executor's apply files only.

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {

// Steps [first, end) of a plan, carried out together (FileTransaction.hpp). `joinable`: its steps are
// independent of every other step, so later independent steps may join it.
struct FileTransactionBatch {
  std::size_t first = 0;
  std::size_t end = 0;
  bool joinable = false;
};

struct FileTransactionExecutor::ApplyRun {
  Path stagingRoot;
  Path projectFolder;
  // What the process umask withholds from group and others: taken away from everything new the transaction
  // creates at its targets. The owner's bits stay as the content needs them (a script stays executable).
  mode_t clearedBits = 0;
  FileTransactionJournal journal;
  std::vector<Path> targets;  // per step, standardised
  // Per step: the content from before becomes the backup by a rename once the step has set it aside, instead
  // of a copy made while staging (an update of a folder whose backup shares its mount).
  std::vector<bool> backupByRename;
  // Folders holding content written without a flush of its own: their file systems are synced before the
  // journal next records a step.
  std::vector<Path> owedSyncs;
  FileTransactionJournalEncoder encoder;
};

}  // namespace lumarc
