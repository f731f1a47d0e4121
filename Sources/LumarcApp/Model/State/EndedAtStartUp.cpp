/*
 * Builds the lines a start-up shows about interrupted writes that have ended. The entry point
 * walks the report's carried-on choices, then the operations whose root is gone, and joins one
 * message for each with line breaks. Each message looks its journal up again by operation ID, and
 * a failed lookup leads to a more general wording instead of an error.
 */
#include "LumarcApp/Model/State/EndedAtStartUp.hpp"

#include <QString>

#include <string>
#include <vector>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/ConflictedWrite.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc::endedatstartup {

using namespace Qt::Literals::StringLiterals;

namespace {

// The title stays empty when the plan cannot be read, so the sentence is still built, from an
// empty title.
LocalizedText writeOf(const LumarcService& service, const FileTransactionJournal& journal) {
  LocalizedText title;
  ignoringOrdinaryErrors([&] { title = PlanName::titleOf(service.plan(journal.planID)); });
  return PlanName::theWrite(title);
}

// The put-back as the journal ended it: the targets put back, those left out with their folder, and each copy
// of the user's content it kept that is there.
LocalizedText putBack(const FileTransactionJournal& journal, const LocalizedText& write) {
  std::vector<std::string> put;
  std::vector<std::string> gone;
  LocalizedText copies;
  const FileManager files;
  for (const FileTransactionStep& step : journal.steps) {
    // A step with a scope, or in another state than rolledBack, enters neither list, and its kept
    // copies go unmentioned.
    if (step.scope || step.state != FileTransactionStepState::rolledBack) continue;
    (step.folderGone.value_or(false) ? gone : put).push_back(step.relativePath);
    for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
      // The journal may name a copy that has since been removed; only paths still present on disk
      // are announced.
      if (files.lstatInfo(Path(copy)).type == FileType::missing) continue;
      const LocalizedText kept(u"%@ 之前的内容另存为 %@"_s,
                               {QString::fromStdString(step.relativePath), QString::fromStdString(copy)});
      // An empty key means no copy has been found yet. Each further one wraps the text so far, so
      // A, B and C become ((A, B), C), on three lines.
      copies = copies.key().isEmpty() ? kept : LocalizedText(u"%@\n%@"_s, {copies, kept});
    }
  }
  const LocalizedText done =
      put.empty() && gone.empty()
          ? LocalizedText(u"上次开始的“放回原内容”已完成：%@已结束，没有需要放回的文件。"_s, {write})
          : LocalizedText(u"上次开始的“放回原内容”已完成：%@已结束，%@。"_s,
                          {write, ConflictedWrite::putBackSaying(put, gone)});
  return copies.key().isEmpty() ? done : LocalizedText(u"%@\n%@"_s, {done, copies});
}

}  // namespace

LocalizedText carriedOn(const LumarcService& service, const RecoveryReport::CarriedChoice& carried) {
  std::optional<FileTransactionJournal> journal;
  ignoringOrdinaryErrors([&] { journal = service.operation(carried.operationID); });
  const LocalizedText write = journal ? writeOf(service, *journal) : PlanName::theWrite(LocalizedText());
  // This answer needs no steps, so it comes before the journal check and holds even when the
  // lookup failed.
  if (carried.choice == FileTransactionChoice::keepFiles) {
    return LocalizedText(u"上次开始的“保留现状”已完成：%@已结束，所有文件保持现在的样子。"_s, {write});
  }
  if (!journal) return LocalizedText(u"上次开始的“放回原内容”已完成：%@已结束。"_s, {write});
  return putBack(*journal, write);
}

LocalizedText rootGone(const LumarcService& service, const Uuid& operationID) {
  std::optional<FileTransactionJournal> journal;
  ignoringOrdinaryErrors([&] { journal = service.operation(operationID); });
  // The project path is known only from the journal, so without one the sentence cannot name the
  // folder.
  if (!journal) return LocalizedText(u"%@已结束：它写入的文件夹已不存在。"_s, {PlanName::theWrite(LocalizedText())});
  return LocalizedText(u"项目文件夹 %@ 已不存在（被移走或删去）：%@中断后已结束，那里没有可以放回的内容，以后不会再问。"_s,
                       {QString::fromStdString(journal->projectPath), writeOf(service, *journal)});
}

std::optional<LocalizedText> said(const LumarcService& service, const RecoveryReport& report) {
  std::optional<LocalizedText> all;
  const auto add = [&](LocalizedText sentence) {
    // The result stays none until the first sentence arrives, which lets the caller tell "nothing
    // to say" from text.
    all = all ? LocalizedText(u"%@\n%@"_s, {*all, std::move(sentence)}) : std::move(sentence);
  };
  for (const RecoveryReport::CarriedChoice& carried : report.carriedOn) add(carriedOn(service, carried));
  for (const Uuid& operationID : report.rootGone) add(rootGone(service, operationID));
  return all;
}

}  // namespace lumarc::endedatstartup
