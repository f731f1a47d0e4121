#pragma once

// The status message of a plan the planner refused to make. Most refusals are said by the error's one
// sentence (UserFacingText::error). A refusal whose cause lies in one of the user's files names that file,
// says what was found there and how to go on: the project's managed rules or a placed skill changed outside
// this program, or a rule block or skill folder of the same name that this program did not write. Nothing
// has been written in any of these cases; the planner pauses until the user has looked at the file.

#include <exception>
#include <filesystem>
#include <optional>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Transactions/PlanMismatch.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

// The file is named whole, under `projectFolder` when the planner named it within the project: beside another
// warning about a file of another project, the two never read as one.
LocalizedText planRefusalMessage(const std::exception_ptr& error,
                                 const std::optional<std::filesystem::path>& projectFolder = std::nullopt);

// The file or folder such a refusal names, or the rules file whose markers a refusal found damaged; none for
// every other error.
std::optional<QString> refusedFile(const std::exception_ptr& error);

// Whether a status message reports a failure: an error's sentence or a refusal above.
bool reportsFailure(const LocalizedText& message);

// The status message of an approval or apply of `reviewed` that was refused, saying which it was: the plan
// expired (with the moment), a file or folder changed since the plan was made (`mismatch`, as the model found
// it just now, saying whether the plan writes it, only read it, or finds its changes there already; else the
// one the transaction named), or the plan's record was altered after review (its plan.json, `recordPath`).
// Any other error is said by its one sentence.
LocalizedText applyRefusalMessage(const std::exception_ptr& error, const StoredDeploymentPlan& reviewed,
                                  const std::optional<PlanMismatch>& mismatch, const QString& recordPath);

}  // namespace lumarc
