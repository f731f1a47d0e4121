#pragma once

// What the plan sheet says of a real plan in English: every text of its review (titles, notices, rows,
// the words, summaries and hash lines of its changes, its notes) and the headings of what it will write.
// The plan's own values (paths, names, digests) are written by the user or the tests in ASCII here, so any
// Han character left is a text the window failed to translate. The contents of rule blocks are the user's
// text and are not looked at.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanContent.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc::testing {

inline bool hasHan(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

// Fails the calling test for each untranslated text of the sheet of `stored`, and for a note that reached
// the sheet as the unrecognised notice.
inline void expectAnEnglishSheet(const StoredDeploymentPlan& stored, const LumarcRuntimePaths& paths, Date now,
                                 const std::string& what) {
  {
    ScopedLanguage chinese(AppLanguage::chinese);
    const QString notes = PlanReview::of(stored, paths, now).warnings;
    EXPECT_FALSE(notes.contains(u"计划包含无法识别的提示")) << what << ": " << notes.toStdString();
  }
  ScopedLanguage english(AppLanguage::english);
  const PlanReview review = PlanReview::of(stored, paths, now);
  std::vector<std::pair<const char*, QString>> texts = {
      {"title", review.title},
      {"subtitle", review.subtitle},
      {"approval", review.approvalTitle},
      {"confirmation", review.confirmationTitle},
      {"confirmation message", review.confirmationMessage},
      {"change count", review.changeCount},
      {"first notice", review.firstNotice},
      {"third notice", review.thirdNotice},
      {"notes", review.warnings},
  };
  if (review.badge) texts.emplace_back("badge", review.badge->text);
  for (const PlanReviewRow& row : review.rows) {
    texts.emplace_back("row label", row.label);
    texts.emplace_back("row value", row.value);
  }
  for (const PlanChangeRow& change : review.changes) {
    texts.emplace_back("action", change.actionText);
    texts.emplace_back("path", change.path);
    texts.emplace_back("summary", change.summary);
    texts.emplace_back("hashes", change.hashLine);
  }
  for (const PlanContentSection& section : PlanContent::of(stored).sections) {
    texts.emplace_back("content heading", section.heading);
  }
  for (const auto& [kind, text] : texts) {
    EXPECT_FALSE(hasHan(text)) << what << ", " << kind << ": " << text.toStdString();
  }
}

}  // namespace lumarc::testing
