#include "LumarcApp/Model/State/AppModel.hpp"

// The ways on from an interrupted write whose recovery the file system refused: the recovery run again once
// the user lifted the obstacle, and "保留现状"; and what every choice on an interrupted write says
// afterwards.

#include <algorithm>
#include <exception>

#include "LumarcApp/Model/State/EndedAtStartUp.hpp"
#include "LumarcApp/Model/State/RecoveryProgress.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<Uuid> uuidOf(const QString& text) {
  return Uuid::parse(text.toStdString());
}

}  // namespace

bool AppModel::conflictOffersRetry() const {
  return conflictedWrites_.empty() && !refusedRecoveries_.empty();
}

bool AppModel::conflictOffersKeep() const {
  if (!conflictedWrites_.empty()) return true;
  return !refusedRecoveries_.empty() && refusedRecoveries_.front().offersKeep();
}

void AppModel::retryRecovery() {
  assertOnModelThread();
  if (!service_ || !conflictOffersRetry()) return;
  const RefusedRecovery asked = refusedRecoveries_.front();
  std::optional<LocalizedText> outcome;
  std::exception_ptr failure;
  try {
    const DataRootLock held(runtimePaths_.applicationSupportRoot());
    const std::optional<RecoveryProgress> before = RecoveryProgress::of(*service_, asked.operationID);
    // Recorded first, as every choice is (a journal that cannot take it is recovered all the same).
    ignoringOrdinaryErrors([&] { service_->beginRetry(asked.operationID, held); });
    const RecoveryOutcome recovery = service_->recover(held);
    const std::size_t recovered =
        recovery.transactions.recovered.size() + recovery.transactions.finished.size();
    takeRecoveryOutcome(recovery);
    service_->recoveryShown(recovery);  // the sentence below says what the retry ended
    const std::vector<Uuid> waiting = conflictedOperations();
    // Still in the way: the question is asked again, and says so.
    const std::optional<LocalizedText> ended = endedatstartup::said(*service_, recovery.transactions);
    if (std::find(waiting.begin(), waiting.end(), asked.operationID) == waiting.end() && ended && recovered == 0) {
      // The retry carried a begun choice to its end, or found the project gone: what it did is said.
      outcome = LocalizedText(u"已重试。%@"_s, {*ended});
    } else if (std::find(waiting.begin(), waiting.end(), asked.operationID) == waiting.end()) {
      outcome = recovered > 1
                    ? LocalizedText(u"已重试，恢复了 %@ 个中断的写入操作。"_s, {QString::number(recovered)})
                    : asked.retried();
    } else {
      // What this retry did, so that nothing it put back goes unsaid, and that the question stands.
      outcome = refusedAgain(before, RecoveryProgress::of(*service_, asked.operationID));
    }
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  reportChoice(outcome, failure);
}

void AppModel::keepFilesOfRefusedRecovery() {
  assertOnModelThread();
  // A choice begun on the write goes on only as it began (the line offers "重试" alone).
  if (!service_ || refusedRecoveries_.empty() || !refusedRecoveries_.front().offersKeep()) return;
  std::optional<LocalizedText> outcome;
  std::exception_ptr failure;
  try {
    service_->keepFilesAsTheyAre(refusedRecoveries_.front().operationID);
    outcome = refusedRecoveries_.front().kept();
    refusedRecoveries_.erase(refusedRecoveries_.begin());
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  reportChoice(outcome, failure);
}

void AppModel::reportChoice(const std::optional<LocalizedText>& outcome, std::exception_ptr failure) {
  try {
    reloadProjects(uuidOf(selectedProjectID_));
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  // The next operation waiting for a choice is put to the user at once, under what this choice did.
  const std::optional<LocalizedText> next = conflictQuestion();
  if (!failure && !outcome) return setActionMessage(next.value_or(LocalizedText()));
  const LocalizedText said = failure ? LocalizedText(UserFacingText::error(failure)) : *outcome;
  setActionMessage(next ? LocalizedText(u"%@\n%@"_s, {said, *next}) : said);
}

}  // namespace lumarc
