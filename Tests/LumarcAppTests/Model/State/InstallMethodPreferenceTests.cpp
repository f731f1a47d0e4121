// The install method the projects page chooses holds for every project and for every later start: the
// model starts with the one kept in the settings file, every choice is kept there, and a stored value that
// is not exactly one of the two raw values reads as a link, writing nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/State/InstallMethodPreference.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/SettingsFile.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::SettingsFile;

struct StoredMethod {
  const char* line;  // the settings file's line for the key, or "" for none
  SkillInstallMethod method;
};

TEST(InstallMethodPreference, ReadsOnlyAnExactRawValueAndEverythingElseAsALinkWithoutWriting) {
  const std::vector<StoredMethod> cases = {
      {"", SkillInstallMethod::symlink},
      {"app.skillInstallMethod=copy", SkillInstallMethod::copy},
      {"app.skillInstallMethod=symlink", SkillInstallMethod::symlink},
      {"app.skillInstallMethod=Copy", SkillInstallMethod::symlink},
      {"app.skillInstallMethod=\"copy \"", SkillInstallMethod::symlink},
      {"app.skillInstallMethod=", SkillInstallMethod::symlink},
      {"app.skillInstallMethod=copy, symlink", SkillInstallMethod::symlink},
  };
  const testing::ModelHomes homes;
  for (const StoredMethod& test : cases) {
    const std::string content = std::string("[General]\n") + test.line + "\n";
    const SettingsFile file(content);
    AppPreferences preferences(file.open());
    EXPECT_EQ(preferences.skillInstallMethod(), test.method) << test.line;
    const auto model = homes.model();
    keepInstallMethod(preferences, *model);
    EXPECT_EQ(model->skillInstallMethod(), test.method) << "the model starts with it: " << test.line;
    EXPECT_EQ(file.text(), content) << "reading writes nothing: " << test.line;
  }
}

TEST(InstallMethodPreference, TheMethodChosenInTheModelIsTheOneOfTheNextStart) {
  const testing::ModelHomes homes;
  const SettingsFile file;
  {
    AppPreferences preferences(file.open());
    const auto model = homes.model();
    keepInstallMethod(preferences, *model);
    model->setSkillInstallMethod(SkillInstallMethod::copy);
    EXPECT_EQ(file.open()->value(AppPreferences::skillInstallMethodKey), u"copy"_s) << "kept at once";
  }
  {
    AppPreferences preferences(file.open());
    const auto model = homes.model();
    keepInstallMethod(preferences, *model);
    EXPECT_EQ(model->skillInstallMethod(), SkillInstallMethod::copy) << "the next start plans copies";
    model->setSkillInstallMethod(SkillInstallMethod::symlink);
  }
  AppPreferences preferences(file.open());
  const auto model = homes.model();
  keepInstallMethod(preferences, *model);
  EXPECT_EQ(model->skillInstallMethod(), SkillInstallMethod::symlink) << "and links again once chosen so";
}

}  // namespace
}  // namespace lumarc
