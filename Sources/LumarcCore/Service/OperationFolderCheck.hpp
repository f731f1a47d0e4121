#pragma once

// The operation folders a recovery finds without a record it can read (LumarcService::recover, after the
// file transactions and plugin operations are dealt with).
//
// An operation writes its record (a file transaction's `journal.json`, a plugin command's
// `plugin-operation.json`) before it touches anything else, so a folder that holds neither, and nothing but
// what an atomic write of one of them leaves when its process dies (the hidden `.<record>.<random>.tmp`),
// changed nothing: it is removed. A folder whose record does not decode or cannot be read, or that holds
// anything else without a record, is left as it is and named, so that the window can say where it lies and
// what the user can do; such a record names no plan anyone could read, and blocks none.
//
// A folder with a record that reads keeps it; what a write of that record cut short left beside it (the same
// hidden `.<record>.<random>.tmp`) goes. Transaction journals are not read again here: the recovery that ran
// just before names those it could not read or decode (`transactions.unreadable`). A journal that recovery
// read ended before this run is passed by without a look into its folder, unless an apply started since the
// last check names it in the unchecked-folders index (FileTransactionExecutor::kUncheckedFoldersName): a write
// of a journal cut short leaves it unfinished, so its leftover is looked for in the run that ends it
// (`transactions.actedOn`) or in the first start-up after its apply. The index is emptied as it is read.
//
// Runs under the caller's hold of the data-root lock; a folder another holder has locked
// (TransactionFolderLock) is left alone. A folder that cannot be removed or listed is named as unreadable.
// Throws only when the operations folder itself cannot be listed (FileTransactionError operationsUnreadable).

#include <vector>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {

struct OperationFolderCheck {
  std::vector<Uuid> removed;     // folders without a record that changed nothing: gone now
  std::vector<Path> unreadable;  // folders whose record cannot be read, or that hold other things without one

  bool operator==(const OperationFolderCheck&) const = default;
};

OperationFolderCheck checkOperationFolders(const FileTransactionExecutor& executor,
                                           const PluginLifecycleManager& plugins, const DataRootLock& held,
                                           const RecoveryReport& transactions);

}  // namespace lumarc
