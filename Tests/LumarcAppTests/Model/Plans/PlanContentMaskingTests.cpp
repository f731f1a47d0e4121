// What a plan review shows of an MCP server's command and arguments: the credentials the MCP page and the
// plugin journal hide are hidden here too, in both configuration formats and both languages.

#include <gtest/gtest.h>

#include "LumarcApp/Model/Plans/PlanContent.hpp"
#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct ArgumentShape {
  std::vector<std::string> arguments;
  QStringList shown;  // the values of the "参数 %@" lines, in order
  std::string command = "npx";
};

const QString kHidden = u"<已隐藏>"_s;

// Only the values go: the option, variable or header they belong to, and the host of an address, stay.
const ArgumentShape kShapes[] = {
    {{"-y", "server-github", "--verbose"}, {u"-y"_s, u"server-github"_s, u"--verbose"_s}},
    {{"--token", "tok-1", "next"}, {u"--token"_s, kHidden, u"next"_s}},
    {{"--access-token", "tok-2"}, {u"--access-token"_s, kHidden}},
    {{"--api-key=sk-abc"}, {u"--api-key="_s + kHidden}},
    {{"--password", "pw-3", "--secret=s-4"}, {u"--password"_s, kHidden, u"--secret="_s + kHidden}},
    {{"-e", "GITHUB_TOKEN=ghp_5", "OPENAI_API_KEY=sk-6", "SOME_KEY=v7"},
     {u"-e"_s, u"GITHUB_TOKEN="_s + kHidden, u"OPENAI_API_KEY="_s + kHidden, u"SOME_KEY="_s + kHidden}},
    {{"--header", "Authorization: Bearer b8"}, {u"--header"_s, u"Authorization: "_s + kHidden}},
    {{"-H", "X-Api-Key: k9", "Cookie: sid=c10"}, {u"-H"_s, u"X-Api-Key: "_s + kHidden, u"Cookie: "_s + kHidden}},
    {{"https://user:pw11@mcp.example.com/sse", "https://mcp.example.com/sse"},
     {u"https://user:"_s + kHidden + u"@mcp.example.com/sse"_s, u"https://mcp.example.com/sse"_s}},
    {{"ghp_0123456789abcdefghijABCDEFGHIJ012345", "AKIAIOSFODNN7EXAMPLE"}, {kHidden, kHidden}},
    {{"-k", "k-12", "--auth", "a-13", "--pat=p-14", "-v"},
     {u"-k"_s, kHidden, u"--auth"_s, kHidden, u"--pat="_s + kHidden, u"-v"_s}},
    {{"sk-ant-api03-AbCdEfGhIjKlMnOpQrStUv", "--model", "opus"}, {kHidden, u"--model"_s, u"opus"_s}},
    // An option taking a credential as the last argument hides nothing after the entry.
    {{"--token"}, {u"--token"_s}},
    // After the short names, a value that is plainly something else stays: an address, a number, a word, a
    // path; and a reference to a variable is never a value.
    {{"-k", "https://mcp.example.com/sse", "-k", "2"}, {u"-k"_s, u"https://mcp.example.com/sse"_s, u"-k"_s, u"2"_s}},
    {{"--auth", "none", "--pat", "./patterns.json"}, {u"--auth"_s, u"none"_s, u"--pat"_s, u"./patterns.json"_s}},
    {{"--token", "${GH_TOKEN}", "--api-key=${API_KEY}"}, {u"--token"_s, u"${GH_TOKEN}"_s, u"--api-key=${API_KEY}"_s}},
    {{"--token-file", "/run/secrets/gh"}, {u"--token-file"_s, u"/run/secrets/gh"_s}},
    // Beside a strong name every value is hidden, whatever its shape.
    {{"--password", "20240615", "--db-password=S3cret@corp.io"},
     {u"--password"_s, kHidden, u"--db-password="_s + kHidden}},
    // "-p", "-pX" and "-a" are read by the command, as the line rules read them; the option stays in view.
    {{"-p", "S3cret", "ssh", "me@host.example"}, {u"-p"_s, kHidden, u"ssh"_s, u"me@host.example"_s}, "sshpass"},
    {{"-u", "root", "-pS3cret", "mydb"}, {u"-u"_s, u"root"_s, u"-p"_s + kHidden, u"mydb"_s}, "mysql"},
    {{"-u", "root", "-p", "mydb"}, {u"-u"_s, u"root"_s, u"-p"_s, u"mydb"_s}, "mysql"},
    {{"login", "-u", "me", "-p", "s3cret"}, {u"login"_s, u"-u"_s, u"me"_s, u"-p"_s, kHidden}, "docker"},
    {{"run", "-p", "8080:80", "-u", "1000:1000"}, {u"run"_s, u"-p"_s, u"8080:80"_s, u"-u"_s, u"1000:1000"_s},
     "docker"},
    // Read as the line they make, as the same command shown as text is: a password after mysqladmin's word
    // for it, and a user's password joined to the user before the host.
    {{"-u", "root", "password", "Tulip-Garden-42"}, {u"-u"_s, u"root"_s, u"password"_s, kHidden}, "mysqladmin"},
    {{"corp.local/svc_backup:Riverbank-Otter-3@10.0.0.5"}, {u"corp.local/svc_backup:"_s + kHidden}, "secretsdump.py"},
    {{"-p", "6379", "-a", "hunter2"}, {u"-p"_s, u"6379"_s, u"-a"_s, kHidden}, "/usr/local/bin/redis-cli"},
    {{"--oauth2-bearer", "abcdef", "-u", "alice:pw"}, {u"--oauth2-bearer"_s, kHidden, u"-u"_s, u"alice:"_s + kHidden},
     "curl"},
    {{"-a", "alice:pw", "example.org"}, {u"-a"_s, kHidden, u"example.org"_s}, "http"},
    {{"-p", "S3cret"}, {u"-p"_s, u"S3cret"_s}},
    {{"-k", "2,3n"}, {u"-k"_s, u"2,3n"_s}, "sort"},
    // Judged by form: a passphrase after a password option, a key nobody listed; a container's name before a
    // port, the name of a secret, a reference without braces and a commit stay as they are.
    {{"--password", "correct horse battery", "sk-0ac4574de0d4d07cde83cadae31f5dde"}, {u"--password"_s, kHidden, kHidden}},
    // A random run after an option that names an identifier is that identifier; after a credential's, hidden.
    {{"--client-id", "APx7Lq2VmZ9kT4pW8rB3nY6hC1fD5gS0aE2uI7oP3lK9mN4bV8xC2zQ", "--client-secret",
      "Ek3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8Vx1Zb4Tc6Wr3"},
     {u"--client-id"_s, u"APx7Lq2VmZ9kT4pW8rB3nY6hC1fD5gS0aE2uI7oP3lK9mN4bV8xC2zQ"_s, u"--client-secret"_s,
      kHidden}},
    {{"run", "--name", "mcp-token-proxy", "-p", "8080:80"},
     {u"run"_s, u"--name"_s, u"mcp-token-proxy"_s, u"-p"_s, u"8080:80"_s},
     "docker"},
    {{"--secret-name", "prod/db-creds", "--token", "$GITHUB_TOKEN", "--sha", "3f9c2a7e1b5d8c0e4a6f2b9d7c1e3a5b8f0d2c4e"},
     {u"--secret-name"_s, u"prod/db-creds"_s, u"--token"_s, u"$GITHUB_TOKEN"_s, u"--sha"_s,
      u"3f9c2a7e1b5d8c0e4a6f2b9d7c1e3a5b8f0d2c4e"_s}},
};

std::string quotedList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "\"" : ", \"") + item + "\"";
  return "[" + list + "]";
}

QStringList expectedLines(const QString& command, const QStringList& shown) {
  QStringList lines{u"传输 stdio"_s, u"命令 "_s + command};
  for (const QString& value : shown) lines << u"参数 "_s + value;
  return lines;
}

TEST(PlanContentMasking, MCPArgumentsAreMaskedLikeEveryCommandShown) {
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  for (const ArgumentShape& shape : kShapes) {
    const std::string arguments = quotedList(shape.arguments);
    SCOPED_TRACE(arguments);
    const std::string json =
        R"({"mcpServers":{"s":{"command":")" + shape.command + R"(","args":)" + arguments + "}}}";
    const std::string toml = "[mcp_servers.s]\ncommand = \"" + shape.command + "\"\nargs = " + arguments + "\n";
    const QString command = QString::fromStdString(shape.command);
    EXPECT_EQ(mcpEntryLines(json, "s", false), expectedLines(command, shape.shown));
    EXPECT_EQ(mcpEntryLines(toml, "s", true), expectedLines(command, shape.shown));
  }
}

TEST(PlanContentMasking, TheCommandAndTheRawFormAreMaskedToo) {
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  EXPECT_EQ(mcpEntryLines(R"({"mcpServers":{"s":{"command":"env API_TOKEN=abc node"}}})", "s", false),
            (QStringList{u"传输 stdio"_s, u"命令 env API_TOKEN=<已隐藏> node"_s}));
  // The review never hides where a server connects: the address keeps its host and user name.
  EXPECT_EQ(mcpEntryLines(R"({"mcpServers":{"s":{"type":"http","url":"https://me:pw@mcp.example.com/?token=t0k"}}})",
                          "s", false),
            (QStringList{u"传输 http"_s, u"地址 https://me:<已隐藏>@mcp.example.com/?token=<已隐藏>"_s}));
  // config.toml that does not parse is shown line by line; the value after a credential option in an argument
  // list is hidden.
  const std::string broken = "[mcp_servers.s]\ncommand = \"npx\"\nargs = [\"--token\", \"tok\"]\nbroken =\n";
  EXPECT_EQ(mcpEntryLines(broken, "s", true),
            (QStringList{u"[mcp_servers.s]"_s, u"command = \"npx\""_s, u"args = [\"--token\", \"<已隐藏>\"]"_s,
                         u"broken ="_s}));

  const testing::ScopedLanguage english{AppLanguage::english};
  EXPECT_EQ(mcpEntryLines(R"({"mcpServers":{"s":{"command":"npx","args":["--token","tok"]}}})", "s", false),
            (QStringList{u"Transport stdio"_s, u"Command npx"_s, u"Argument --token"_s, u"Argument <hidden>"_s}));
}

// Claude Code sends the variable an HTTP server's "Authorization" header refers to as its bearer token; the
// entry names it, and other headers only by name.
TEST(PlanContentMasking, ClaudeHTTPEntriesNameTheTokenVariable) {
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  EXPECT_EQ(mcpEntryLines(R"({"mcpServers":{"s":{"type":"http","url":"https://mcp.example.com",
      "headers":{"Authorization":"Bearer ${GH_TOKEN}","X-Key":"secret"}}}})",
                          "s", false),
            (QStringList{u"传输 http"_s, u"地址 https://mcp.example.com"_s,
                         u"Bearer 令牌取自环境变量 GH_TOKEN"_s, u"请求头 X-Key"_s}));
}

// Codex forwards the variables named in `env_vars` and sends the one in `bearer_token_env_var` as an HTTP
// server's token: the entry names them, never hiding a name as if it were a value, also when the file does
// not parse.
TEST(PlanContentMasking, CodexEntriesNameTheForwardedVariablesAndTheTokenVariable) {
  struct Case {
    const char* why;
    std::string toml;
    QStringList chinese;
    QStringList english;
  };
  const std::vector<Case> cases = {
      {"stdio",
       "[mcp_servers.s]\ncommand = \"uvx\"\nenv_vars = [\"A_ROOT\", \"GH_TOKEN\"]\n",
       {u"传输 stdio"_s, u"命令 uvx"_s, u"环境变量 A_ROOT"_s, u"环境变量 GH_TOKEN"_s},
       {u"Transport stdio"_s, u"Command uvx"_s, u"Environment variable A_ROOT"_s,
        u"Environment variable GH_TOKEN"_s}},
      {"HTTP",
       "[mcp_servers.s]\nurl = \"https://mcp.example.com\"\nbearer_token_env_var = \"GH_TOKEN\"\n",
       {u"传输 streamable-http"_s, u"地址 https://mcp.example.com"_s, u"Bearer 令牌取自环境变量 GH_TOKEN"_s},
       {u"Transport streamable-http"_s, u"Address https://mcp.example.com"_s,
        u"Bearer token from environment variable GH_TOKEN"_s}},
      // The program's marker lines around its entry are comments, no part of it: neither is shown, so
      // that the preview never shows the closing one without the opening one.
      {"file that does not parse",
       "# lumarc:begin mcp name=s schema=1\n[mcp_servers.s]\nurl = \"https://mcp.example.com\"\n"
       "bearer_token_env_var = \"GH_TOKEN\"  # ghp_"
       "0123456789abcdefghijABCDEFGHIJ012345\nenv_vars = [\"A_ROOT\"]\nbroken =\n# lumarc:end mcp name=s\n",
       {u"[mcp_servers.s]"_s, u"url = \"https://mcp.example.com\""_s,
        u"bearer_token_env_var = \"GH_TOKEN\""_s, u"env_vars = [\"A_ROOT\"]"_s, u"broken ="_s},
       {u"[mcp_servers.s]"_s, u"url = \"https://mcp.example.com\""_s,
        u"bearer_token_env_var = \"GH_TOKEN\""_s, u"env_vars = [\"A_ROOT\"]"_s, u"broken ="_s}},
  };
  for (const Case& c : cases) {
    {
      const testing::ScopedLanguage chinese{AppLanguage::chinese};
      EXPECT_EQ(mcpEntryLines(c.toml, "s", true), c.chinese) << c.why;
    }
    const testing::ScopedLanguage english{AppLanguage::english};
    EXPECT_EQ(mcpEntryLines(c.toml, "s", true), c.english) << c.why;
  }
}

// Forms of TOML 1.1 that Codex reads (an "\e" escape, a time without seconds, inline tables over several lines
// with trailing commas, an argument array one item per line).
const std::string kTomlOneOneHead = "[tui]\nnotification_prefix = \"\\e[1m\"\n\n[schedule]\nat = 07:30\n\n";
const std::string kTomlOneOneServers =
    "[mcp_servers.db]\ncommand = \"npx\"\nargs = [\n  \"db-server\",\n  \"--password\",\n  \"Zq8rT2vLw\",\n"
    "  \"--api-key\",\n  \"k7Pm3xQ9n\",\n]\nenv = {\n  DB_TOKEN = \"t0kV4lue9\",\n  MODE = \"fast-lane-7\",\n}\n\n"
    "[mcp_servers.web]\nurl = \"https://mcp.example.com/v1\"\nhttp_headers = {\n  Authorization = \"Bearer hd8Kq2Lz\",\n"
    "  X-Region = \"eu-sec-77\",\n}\n";
const char* const kTomlOneOneValues[] = {"Zq8rT2vLw", "k7Pm3xQ9n", "t0kV4lue9", "fast-lane-7", "hd8Kq2Lz", "eu-sec-77"};

void expectNoValue(const QStringList& lines) {
  for (const char* value : kTomlOneOneValues)
    EXPECT_FALSE(lines.join(u'\n').contains(QString::fromUtf8(value))) << value << "\n" << lines.join(u'\n').toStdString();
}

// A file with TOML 1.1 forms is read as Codex reads it: names, never values, as for a TOML 1.0 file.
TEST(PlanContentMasking, ATomlOneOneFileShowsNamesAndNeverValues) {
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  const std::string text = kTomlOneOneHead + kTomlOneOneServers;
  const std::optional<QStringList> db = mcpEntryLines(text, "db", true);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(*db, (QStringList{u"传输 stdio"_s, u"命令 npx"_s, u"参数 db-server"_s, u"参数 --password"_s,
                              u"参数 <已隐藏>"_s, u"参数 --api-key"_s, u"参数 <已隐藏>"_s, u"环境变量 DB_TOKEN"_s,
                              u"环境变量 MODE"_s}));
  const std::optional<QStringList> web = mcpEntryLines(text, "web", true);
  ASSERT_TRUE(web.has_value());
  EXPECT_EQ(*web, (QStringList{u"传输 streamable-http"_s, u"地址 https://mcp.example.com/v1"_s,
                               u"请求头 Authorization"_s, u"请求头 X-Region"_s}));
  expectNoValue(*db);
  expectNoValue(*web);
}

// A file no TOML reader accepts is shown line by line: every value of an environment or header table is hidden
// (inline over several lines, or a sub-table, a multi-line string too) and an argument array one item per line
// is masked as an argument list.
TEST(PlanContentMasking, AFileNoReaderAcceptsHidesEveryTableValueAndMasksArgumentsOnePerLine) {
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  const std::string text = kTomlOneOneHead + kTomlOneOneServers +
                           "[mcp_servers.db.env]\nLONG = \"\"\"\nsecret-line-Q7\n\"\"\"\n"
                           "[mcp_servers.web.http_headers]\nX-Trace = 'literal-W3'\n[mcp_servers.web]\n"
                           "http_headers.X-Extra = \"extra-5\"\n[other]\nbroken =\n";
  const std::optional<QStringList> db = mcpEntryLines(text, "db", true);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(*db, (QStringList{u"[mcp_servers.db]"_s, u"command = \"npx\""_s, u"args = ["_s, u"\"db-server\","_s,
                              u"\"--password\","_s, u"\"<已隐藏>\","_s, u"\"--api-key\","_s, u"\"<已隐藏>\","_s,
                              u"]"_s, u"env = {"_s, u"DB_TOKEN = <已隐藏>,"_s, u"MODE = <已隐藏>,"_s, u"}"_s,
                              u"[mcp_servers.db.env]"_s, u"LONG = <已隐藏>"_s}));
  const std::optional<QStringList> web = mcpEntryLines(text, "web", true);
  ASSERT_TRUE(web.has_value());
  EXPECT_EQ(*web, (QStringList{u"[mcp_servers.web]"_s, u"url = \"https://mcp.example.com/v1\""_s,
                               u"http_headers = {"_s, u"Authorization = <已隐藏>,"_s, u"X-Region = <已隐藏>,"_s,
                               u"}"_s, u"[mcp_servers.web.http_headers]"_s, u"X-Trace = <已隐藏>"_s,
                               u"[mcp_servers.web]"_s, u"http_headers.X-Extra = <已隐藏>"_s}));
  expectNoValue(*db);
  expectNoValue(*web);
  for (const QStringList* lines : {&*db, &*web}) {
    EXPECT_FALSE(lines->join(u'\n').contains(u"secret-line-Q7"_s));
    EXPECT_FALSE(lines->join(u'\n').contains(u"literal-W3"_s));
    EXPECT_FALSE(lines->join(u'\n').contains(u"extra-5"_s));
  }
  // A one-line argument array is masked in order after its command too.
  const std::string oneLine = "[mcp_servers.s]\ncommand = \"sshpass\"\nargs = [\"-p\", \"S3cret\", \"ssh\"]  # pw\nbroken =\n";
  EXPECT_EQ(mcpEntryLines(oneLine, "s", true),
            (QStringList{u"[mcp_servers.s]"_s, u"command = \"sshpass\""_s, u"args = [\"-p\", \"<已隐藏>\", \"ssh\"]"_s,
                         u"broken ="_s}));
}

}  // namespace
}  // namespace lumarc
