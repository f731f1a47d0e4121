#pragma once

// What one recovery of the data root did (LumarcService::recover), step by step in the order it runs them:
// the unfinished file transactions, the plugin operations left running, the approved plans whose change was
// made, the staging folders. A record or operation that cannot be dealt with is named here, never a reason
// to leave the others undone.

#include <exception>
#include <vector>

#include "LumarcCore/Service/OperationFolderCheck.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {

// The marking of finished applies (LumarcService::markFinishedApplies).
struct FinishedApplyMarking {
  struct Failure {
    Uuid planID;
    std::exception_ptr error;  // as the marking threw it

    bool operator==(const Failure&) const = default;
  };

  std::vector<Uuid> marked;           // marked applied now, in operation listing order
  std::vector<Failure> failures;      // a finished apply whose plan could not be marked: still approved
  std::vector<Path> unreadablePlans;  // plan folders whose record could not be read: skipped

  bool operator==(const FinishedApplyMarking&) const = default;
};

struct RecoveryOutcome {
  RecoveryReport transactions;
  std::vector<Uuid> interruptedPlugins;  // plugin operations now "uncertain-interrupted"
  // Operation folders without a record that changed nothing (removed), and those whose record cannot be read
  // (named, left as they are).
  OperationFolderCheck operationFolders;
  FinishedApplyMarking marking;
  // The marking could not run at all (the plans or operations folder could not be listed): nothing was
  // marked, and nothing swept.
  std::exception_ptr markingError;
  std::vector<Uuid> swept;  // plans whose staging folders were removed or cut down

  bool operator==(const RecoveryOutcome&) const = default;
};

}  // namespace lumarc
