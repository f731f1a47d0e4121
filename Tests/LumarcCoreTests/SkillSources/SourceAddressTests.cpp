#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "LumarcCore/SkillSources/SourceAddress.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"

namespace lumarc {
namespace {

struct Accepted {
  std::string input;
  std::string canonicalURL;
  std::string namespaceText;
};

TEST(SourceAddressTests, AcceptedFormsBecomeCanonical) {
  const std::vector<Accepted> rows = {
      {"git@Git.Example.com:Team/Tools.git", "ssh://git@git.example.com/Team/Tools", "team-tools"},
      {"Owner/Repo", "https://github.com/Owner/Repo", "owner-repo"},
      {"  owner/repo.git \n", "https://github.com/owner/repo", "owner-repo"},
      {"HTTPS://Git.Example.com/a/b/My_Skills.git/", "https://git.example.com/a/b/My_Skills",
       "a-b-my-skills"},
      {"ssh://git@host.example:2222/x/y", "ssh://git@host.example:2222/x/y", "x-y"},
      {"https://GitHub.com/o/r", "https://github.com/o/r", "o-r"},
      {"https://gitlab.example/group/sub/deeper/repo", "https://gitlab.example/group/sub/deeper/repo",
       "group-sub-deeper-repo"},
      {"https://host.example//a///b//", "https://host.example/a/b", "a-b"},
      {"https://host.example/a/repo.git.git", "https://host.example/a/repo.git", "a-repo-git"},
      {"https://host.example/a/Repo.GIT", "https://host.example/a/Repo.GIT", "a-repo-git"},
      {"https://host.example/___/repo", "https://host.example/___/repo", "-repo"},
      {"https://host.example/a/b%20c", "https://host.example/a/b%20c", "a-b-c"},
      {"https://host.example/%E4%B8%AD%E6%96%87/Skills", "https://host.example/%E4%B8%AD%E6%96%87/Skills",
       "中文-skills"},
      {"https://host.example/a%2Fb/c", "https://host.example/a/b/c", "a-b-c"},
      {"https://[::1]/a/b", "https://[::1]/a/b", "a-b"},
      {"-x/repo", "https://github.com/-x/repo", "x-repo"},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE(row.input);
    ParsedSource parsed = SourceAddress::parse(row.input);
    EXPECT_EQ(parsed.canonicalURL, row.canonicalURL);
    EXPECT_EQ(parsed.cloneURL, row.canonicalURL + ".git");
    EXPECT_EQ(parsed.namespace_, row.namespaceText);
  }
}

struct Refused {
  std::string input;
  std::string code;
};

TEST(SourceAddressTests, RefusedFormsGiveTheirCode) {
  const std::string invalid = "SOURCE_INVALID_URL";
  const std::string credentials = "SOURCE_CREDENTIALS_REJECTED";
  const std::vector<Refused> rows = {
      {"", invalid},
      {"owner/repo/extra", invalid},
      {"owner", invalid},
      {"https://github.com/o/r/tree/main", invalid},
      {"https://github.com/o", invalid},
      {"http://host.example/a/b", invalid},
      {"git://host.example/a/b", invalid},
      {"file:///tmp/a/b", invalid},
      {"ftp://host.example/a/b", invalid},
      {"https:///a/b", invalid},
      {"https://host.example/a", invalid},
      {"https://host.example/a/b?", invalid},
      {"https://host.example/a/b?x=1", invalid},
      {"https://host.example/a/b#readme", invalid},
      {"https://user:secret@host.example/a/b?x=1", invalid},
      {"https://host.example/a b/c", invalid},
      {"https://host.example/a/../b", invalid},
      {"https://host.example/./b", invalid},
      {"https://host.example/a/b%5Cc", invalid},
      {"https://host.example/a/.git", invalid},
      {"https://host.example/a/...git", invalid},
      {"https://host.example/a/b%00c", invalid},
      {"ssh://-oProxyCommand=touch%20x/a/b", invalid},
      {"ssh://git@-oProxyCommand=x/a/b", invalid},
      {"git@-oProxyCommand=x:a/b", invalid},
      {"ssh://%2DoProxyCommand=x/a/b", invalid},
      {"git@:a/b", invalid},
      {"https://user@host.example/a/b", credentials},
      {"https://git@host.example/a/b", credentials},
      {"https://@host.example/a/b", credentials},
      {"ssh://bob@host.example/a/b", credentials},
      {"ssh://@host.example/a/b", credentials},
      {"ssh://git:secret@host.example/a/b", credentials},
      {"https://user:secret@host.example/a/b", credentials},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.input);
    try {
      SourceAddress::parse(row.input);
      ADD_FAILURE() << "accepted";
    } catch (const SourcePreviewError& error) {
      EXPECT_EQ(error.code(), row.code);
      if (error.kind() == SourcePreviewError::Case::invalidURL) {
        EXPECT_EQ(error.payload(), row.input);
      }
    }
  }
}

TEST(SourceAddressTests, InvalidURLCarriesTheUntrimmedInputButShowsAFixedText) {
  try {
    SourceAddress::parse("  not a url  ");
    FAIL();
  } catch (const SourcePreviewError& error) {
    EXPECT_EQ(error.payload(), "  not a url  ");
    EXPECT_STREQ(error.what(),
                 "仓库链接格式不对，请填写 HTTPS、SSH Git 仓库链接，或 GitHub 的 owner/repo 简写。");
  }
}

TEST(SourceAddressTests, HostLetterCaseDoesNotChangeTheSourceButPathCaseDoes) {
  EXPECT_EQ(SourceAddress::parse("https://HOST.example/Team/Repo"),
            SourceAddress::parse("https://host.EXAMPLE/Team/Repo"));
  EXPECT_NE(SourceAddress::parse("https://host.example/Team/Repo").canonicalURL,
            SourceAddress::parse("https://host.example/team/repo").canonicalURL);
  // The namespace ignores the host.
  EXPECT_EQ(SourceAddress::parse("https://one.example/o/r").namespace_,
            SourceAddress::parse("git@two.example:o/r.git").namespace_);
  std::unordered_set<ParsedSource> distinct = {SourceAddress::parse("o/r"), SourceAddress::parse("O/R"),
                                               SourceAddress::parse("https://github.com/o/r.git")};
  EXPECT_EQ(distinct.size(), 2u);
}

TEST(SourceAddressTests, AllowedHostsCompareTheLowerCasedHost) {
  const std::set<std::string> allowed = {"git.example"};
  EXPECT_EQ(SourceAddress::parse("https://GIT.Example/a/b", allowed).canonicalURL, "https://git.example/a/b");
  try {
    SourceAddress::parse("https://Other.Example/a/b", allowed);
    FAIL();
  } catch (const SourcePreviewError& error) {
    EXPECT_EQ(error, SourcePreviewError::unsupportedHost("other.example"));
    EXPECT_EQ(error.code(), "SOURCE_HOST_NOT_ALLOWED");
  }
  // The scheme is checked before the host list: an "http" address is a bad address, not a refused host.
  try {
    SourceAddress::parse("http://other.example/a/b", allowed);
    FAIL();
  } catch (const SourcePreviewError& error) {
    EXPECT_EQ(error.code(), "SOURCE_INVALID_URL");
  }
}

TEST(SourceAddressTests, ReferencesAreTrimmedOrRefused) {
  EXPECT_EQ(SourceAddress::validateRef(std::nullopt), std::nullopt);
  EXPECT_EQ(SourceAddress::validateRef(std::string("")), std::nullopt);
  EXPECT_EQ(SourceAddress::validateRef(std::string(" \t\n")), std::nullopt);
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"  main \n", "main"},
      {"feature/x", "feature/x"},
      {"release-1.2.0", "release-1.2.0"},
      {"v1.0", "v1.0"},
      {"0123456789abcdef0123456789abcdef01234567", "0123456789abcdef0123456789abcdef01234567"},
      {"功能/分支", "功能/分支"},
  };
  for (const auto& [input, expected] : accepted) {
    SCOPED_TRACE(input);
    EXPECT_EQ(SourceAddress::validateRef(input), expected);
  }
  const std::vector<std::string> refused = {
      "-x",
      " --upload-pack=evil",
      "a b",
      "a..b",
      "HEAD@{1}",
      "main~1",
      "topic^",
      "x:y",
      "what?",
      "glob*",
      "[x",
      "a\\b",
      "a\tb",
      "a\u3000b",
      "a\u200Bb",
      "a\u0085b",
      std::string("a\x01"
                  "b"),
      "a\u2028b",
      "\xff\xfe",
  };
  for (const std::string& input : refused) {
    SCOPED_TRACE(input);
    try {
      SourceAddress::validateRef(input);
      ADD_FAILURE() << "accepted";
    } catch (const SourcePreviewError& error) {
      EXPECT_EQ(error, SourcePreviewError::invalidRef(input));
      EXPECT_EQ(error.code(), "SOURCE_INVALID_REF");
    }
  }
}

}  // namespace
}  // namespace lumarc
