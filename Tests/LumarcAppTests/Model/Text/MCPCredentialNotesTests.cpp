// What an MCP plan says about credentials, in the window's words: a secret kept in clear is named where it is
// (never "the command, address or an argument" when it is in the environment), orange; a token that takes the
// place of an address's user name and password is said, orange. Both languages.

#include <gtest/gtest.h>

#include <string>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds the note from the core's own head, middle and tail constants, so a change of wording
// there reaches this test. The path is fixed and must match the one in the expected sentences.
std::string plainTextNote(const std::string& places) {
  return std::string(kPlainTextPlacesNoteHead) + places + kPlainTextPlacesNoteMiddle + "/home/u/.codex/config.toml" +
         kPlainTextPlacesNoteTail;
}

TEST(MCPCredentialNotes, APlainTextSecretIsNamedWhereItIs) {
  // `places` is written as the note carries it: field names joined by "、", with the variable or
  // header name after a dot.
  struct Case {
    std::string places;
    QString chinese;
    QString english;
  };
  // The last case holds three places in one note. Each is worded on its own, then the list is
  // joined again, with "、" in Chinese and a comma in English; "http_headers.Authorization" becomes
  // "header Authorization".
  const Case cases[] = {
      {"env.GH_TOKEN",
       u"疑似凭据写在环境变量 GH_TOKEN（env）中，将以明文写入 /home/u/.codex/config.toml；请改用环境变量。"_s,
       u"What looks like a credential is in environment variable GH_TOKEN (env) and will be stored as plain text in "
       u"/home/u/.codex/config.toml; pass it through an environment variable instead."_s},
      {"args",
       u"疑似凭据写在参数中，将以明文写入 /home/u/.codex/config.toml；请改用环境变量。"_s,
       u"What looks like a credential is in the arguments and will be stored as plain text in "
       u"/home/u/.codex/config.toml; pass it through an environment variable instead."_s},
      {"command、url、http_headers.Authorization",
       u"疑似凭据写在启动命令中、服务地址中、请求头 Authorization 中，将以明文写入 /home/u/.codex/config.toml；请改用环境变量。"_s,
       u"What looks like a credential is in the command, the address, header Authorization and will be stored as "
       u"plain text in /home/u/.codex/config.toml; pass it through an environment variable instead."_s},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.places);
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      // Set before the note is read, and renewed on each pass, so both the reading and the
      // rendering happen under the language being checked.
      testing::ScopedLanguage chosen(language);
      const UserFacingText::PlanNote note = UserFacingText::planNote(plainTextNote(each.places));
      // The caution flag is what marks the note for the warning colour, and it must not depend on
      // the language.
      EXPECT_TRUE(note.caution);
      EXPECT_EQ(L10n::tr(note.text), language == AppLanguage::chinese ? each.chinese : each.english);
    }
  }
}

TEST(MCPCredentialNotes, ATokenInPlaceOfTheAddressesCredentialsIsSaidInOrange) {
  // The variable name stands between the fixed head and tail. The expected sentence has to contain
  // DOCS_TOKEN, so the name must be taken out of the note and put into the translation.
  const std::string note = std::string(kTokenOverAddressCredentialsNoteHead) + "DOCS_TOKEN" +
                           kTokenOverAddressCredentialsNoteTail;
  testing::ScopedLanguage english(AppLanguage::english);
  const UserFacingText::PlanNote said = UserFacingText::planNote(note);
  EXPECT_TRUE(said.caution);
  EXPECT_EQ(L10n::tr(said.text),
            u"The address carries a user name or password, but on connecting the AI tool sends the token from "
            u"environment variable DOCS_TOKEN instead (Authorization: Bearer): the server receives that token, not "
            u"the address's credentials."_s);
}

}  // namespace
}  // namespace lumarc
