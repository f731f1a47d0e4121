/*
 * Checks the three refusals of a skill source import for their codes, their lack of a message and
 * their equality.
 */
#include <gtest/gtest.h>

#include "LumarcCore/SourceSkillImportError.hpp"

namespace lumarc {
namespace {

TEST(SourceSkillImportError, CasesCarryTheirCodesAndNoMessage) {
  const struct {
    SourceSkillImportError error;
    const char* code;
  } cases[] = {
      {SourceSkillImportError::changed(), "SOURCE_IMPORT_CHANGED"},
      {SourceSkillImportError::unavailable(), "SOURCE_IMPORT_UNAVAILABLE"},
      {SourceSkillImportError::unsafePath(), "PATH_OUTSIDE_ROOT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_FALSE(c.error.hasMessage());
    // With no message to show, what() gives the code itself.
    EXPECT_STREQ(c.error.what(), c.code);
  }
  // Equality goes by case, so two errors built separately still match.
  EXPECT_EQ(SourceSkillImportError::changed(), SourceSkillImportError::changed());
  EXPECT_FALSE(SourceSkillImportError::changed() == SourceSkillImportError::unavailable());
}

}  // namespace
}  // namespace lumarc
