// Pictures of the AI access page in its main states, light and dark, Chinese and English, so that a person
// can look at the page without running it: a program found with nothing configured (launch details open),
// a configured host with a plan waiting, no program found, and someone else's "ombrel" beside the error line of
// a program that was not found.

#include <gtest/gtest.h>

#include <functional>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/AIAccess/AIAccessWorld.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::AIAccessWorld;

// Tall enough to show the whole page at once.
constexpr QSize kWholePage{904, 1320};

void saveInBothLanguages(AIAccessWorld& world, const QString& name) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage chosen(language);
    announceLanguageChange();
    world.settle();
    testing::saveScreenshots(*world.page, name + (language == AppLanguage::english ? u"-en"_s : u"-zh"_s),
                             kWholePage);
  }
  announceLanguageChange();
  testing::expectTextWholeEverywhere(*world.page, name, testing::kPageSizes);
}

TEST(AIAccessScreenshots, TheMainStates) {
  {
    AIAccessWorld world;
    world.open();
    world.find<DisclosureGroup>(u"aiAccess.launchDetails"_s).setExpanded(true);
    saveInBothLanguages(world, u"ai-access-not-configured"_s);
  }
  {
    AIAccessWorld world;
    testing::registerCompanion(world, world.checkout, MCPHost::codex);
    world.open();
    ASSERT_TRUE(world.model->prepareAIAccess(MCPHost::claudeCode));
    world.model->setPlanPresented(false);  // left waiting for review
    saveInBothLanguages(world, u"ai-access-configured-pending"_s);
  }
  {
    AIAccessWorld world;
    world.open(false);
    saveInBothLanguages(world, u"ai-access-not-found"_s);
  }
  {
    // The error comes from the model, for a program it really did not find, so the program card and the
    // error line tell the same story.
    AIAccessWorld world;
    testing::writeFile(world.codexConfig(), "[mcp_servers.ombrel]\ncommand = \"/opt/elsewhere/ombrel\"\n");
    world.open(false);
    EXPECT_FALSE(world.model->prepareAIAccess(MCPHost::codex));
    world.settle();
    ASSERT_TRUE(world.shows(u"aiAccess.error"_s));
    EXPECT_TRUE(world.shows(u"aiAccess.programMissing"_s)) << "the card says what the error says";
    saveInBothLanguages(world, u"ai-access-external-error"_s);
  }
}

}  // namespace
}  // namespace lumarc
