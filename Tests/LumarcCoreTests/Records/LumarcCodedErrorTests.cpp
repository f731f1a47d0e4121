#include "LumarcCore/Records/LumarcCodedError.hpp"

#include <gtest/gtest.h>

namespace lumarc {
namespace {

TEST(LumarcCodedError, CarriesCodeAndMessageAndFallsBackToTheCode) {
  const LumarcCodedError withMessage("PLAN_DIGEST_MISMATCH", "变更计划摘要不匹配");
  EXPECT_EQ(withMessage.code(), "PLAN_DIGEST_MISMATCH");
  EXPECT_STREQ(withMessage.what(), "变更计划摘要不匹配");
  EXPECT_TRUE(withMessage.hasMessage());

  const LumarcCodedError codeOnly("SOURCE_IMPORT_CHANGED", "");
  EXPECT_FALSE(codeOnly.hasMessage());
  EXPECT_STREQ(codeOnly.what(), "SOURCE_IMPORT_CHANGED");
}

TEST(LumarcCodedError, IsCaughtThroughTheCommonBase) {
  try {
    throw LumarcCodedError("PATH_OUTSIDE_ROOT", "路径越界");
  } catch (const std::exception& error) {
    const auto* coded = dynamic_cast<const LumarcCodedError*>(&error);
    ASSERT_NE(coded, nullptr);
    EXPECT_EQ(coded->code(), "PATH_OUTSIDE_ROOT");
  }
}

}  // namespace
}  // namespace lumarc
