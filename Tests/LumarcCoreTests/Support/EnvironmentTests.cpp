/*
 * Checks that looking up one variable and taking the whole environment as a map agree, and that a
 * variable set to nothing stays distinct from an unset one.
 */
#include "LumarcCore/Support/Environment.hpp"

#include <gtest/gtest.h>

#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"

namespace lumarc {
namespace {

using testing::ScopedEnvironment;

TEST(EnvironmentTest, ReadsSetEmptyAndUnsetVariables) {
  ScopedEnvironment environment;
  environment.set("LUMARC_TEST_SET", "a=b=c").set("LUMARC_TEST_EMPTY", "").unset("LUMARC_TEST_UNSET");

  EXPECT_EQ(environmentValue("LUMARC_TEST_SET"), "a=b=c") << "only the first = separates the name";
  EXPECT_EQ(environmentValue("LUMARC_TEST_EMPTY"), "");
  EXPECT_EQ(environmentValue("LUMARC_TEST_UNSET"), std::nullopt);

  // Taken after the changes above; at() throws if a name is absent.
  const auto variables = processEnvironment();
  EXPECT_EQ(variables.at("LUMARC_TEST_SET"), "a=b=c");
  EXPECT_EQ(variables.at("LUMARC_TEST_EMPTY"), "");
  EXPECT_FALSE(variables.contains("LUMARC_TEST_UNSET"));
}

}  // namespace
}  // namespace lumarc
