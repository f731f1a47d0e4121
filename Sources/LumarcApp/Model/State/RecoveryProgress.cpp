/*
 * Counts from an operation's journal how many of the user's files a rollback has to put back and
 * which are back already, then words a refused retry from two such counts. A caller takes one
 * RecoveryProgress before the retry and one after; refusedAgain reports the difference, so files
 * put back by earlier attempts are not announced again.
 */
#include "LumarcApp/Model/State/RecoveryProgress.hpp"

#include <algorithm>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

std::optional<RecoveryProgress> RecoveryProgress::of(const LumarcService& service, const Uuid& operationID) {
  std::optional<RecoveryProgress> progress;
  ignoringOrdinaryErrors([&] {
    const FileTransactionJournal settled = service.settledOperation(service.operation(operationID));
    RecoveryProgress counted;
    for (const FileTransactionStep& step : settled.steps) {
      // The program's own records are no files of the user's; a step never written has nothing to put back.
      if (step.scope || step.state == FileTransactionStepState::pending ||
          step.state == FileTransactionStepState::staged) {
        continue;
      }
      ++counted.toPutBack;
      if (step.state == FileTransactionStepState::rolledBack) counted.putBack.push_back(step.relativePath);
    }
    // Handed over only once all steps are counted, so an error on the way leaves the result empty
    // instead of holding a partial count.
    progress = std::move(counted);
  });
  return progress;
}

namespace {

// The first names one by one, and how many in all past three; the separators go with the language.
LocalizedText namesOf(const std::vector<std::string>& paths) {
  // Five paths a to e give "a、b、c 等共 5 个"; exactly three are listed without a total. The list must
  // not be empty, since the one-name form would then lack its argument; refusedAgain returns
  // earlier in that case.
  constexpr std::size_t spelledOut = 3;
  std::vector<LocalizedText::Argument> names;
  for (std::size_t index = 0; index < paths.size() && index < spelledOut; ++index) names.emplace_back(paths[index]);
  LocalizedText joined = names.size() == 3   ? LocalizedText(u"%@、%@、%@"_s, names)
                         : names.size() == 2 ? LocalizedText(u"%@、%@"_s, names)
                                             : LocalizedText(u"%@"_s, names);
  if (paths.size() <= spelledOut) return joined;
  return LocalizedText(u"%@ 等共 %@ 个"_s, {std::move(joined), QString::number(paths.size())});
}

}  // namespace

LocalizedText refusedAgain(const std::optional<RecoveryProgress>& before,
                           const std::optional<RecoveryProgress>& after) {
  if (!after) return LocalizedText(u"已重试，文件系统再次拒绝了恢复，上面的问题照旧。"_s);
  std::vector<std::string> now;
  for (const std::string& path : after->putBack) {
    // With no earlier count, every path now back is taken as put back by this retry.
    const bool already =
        before && std::find(before->putBack.begin(), before->putBack.end(), path) != before->putBack.end();
    if (!already) now.push_back(path);
  }
  if (now.empty()) return LocalizedText(u"已重试，这次没有放回任何内容；文件系统再次拒绝了恢复，上面的问题照旧。"_s);
  // With `before` holding a, `after` holding a and b, and four to put back, this names b and says
  // that 2 of 4 are back.
  return LocalizedText(
      u"已重试，这次放回了 %@（要放回的 %@ 个中已放回 %@ 个）；文件系统再次拒绝了其余的恢复，上面的问题照旧。"_s,
      {namesOf(now), QString::number(after->toPutBack), QString::number(after->putBack.size())});
}

}  // namespace lumarc
