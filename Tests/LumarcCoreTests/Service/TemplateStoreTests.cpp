/*
 * Checks how TemplateStore merges a caller's built-in templates with the user's changes kept in
 * `templates.json`, and which saves, removals and files it refuses. The tests get a new store for
 * each call, so what one call leaves for a later one has to come back from the file. Failures are
 * compared as "CODE|message" text from `outcomeOf`, with "ok" when nothing was thrown. Tests of a
 * refused change also compare the file's bytes before and after, since a refusal must leave no
 * trace on disk.
 */
#include "LumarcCore/Service/TemplateStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;

// Repeats whole pieces, not bytes: `times("规", 80)` is 80 characters but 240 bytes in UTF-8. The
// limit tests below rely on that difference.
std::string times(const std::string& piece, std::size_t count) {
  std::string result;
  result.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) result += piece;
  return result;
}

// The default body is not blank, so a test about titles or identifiers is not stopped by the body
// rule.
TemplateRecord fragment(const std::string& id, const std::string& title,
                        const std::string& body = "Use tests.\n", const std::string& purpose = "") {
  // `isLocal` starts out false even for records that tests save as the user's own; saving sets it
  // to true, which the "*" in `shown` then reveals.
  return TemplateRecord{id, title, body, purpose, false};
}

// "id:title" per template, with "*" for the user's own records.
std::vector<std::string> shown(const std::vector<TemplateRecord>& templates) {
  std::vector<std::string> result;
  for (const TemplateRecord& record : templates) {
    // Body and purpose are left out, so tests that care about them compare whole records or the
    // file instead.
    result.push_back(record.id + ":" + record.title + (record.isLocal ? "*" : ""));
  }
  return result;
}

class TemplateStoreTest : public ::testing::Test {
 protected:
  // Building the store anew makes every step reload what the step before it wrote, as a restarted
  // program would.
  TemplateStore store() const { return TemplateStore(dataRoot); }
  fs::path file() const { return dataRoot / "templates.json"; }

  // Must stay declared before `dataRoot`, whose initializer uses it: members are initialized in
  // declaration order.
  testing::TemporaryDirectory temp;
  // Only named here, not created, so a test can tell whether the store itself made the folder.
  fs::path dataRoot = temp / "data";
  // The order matters: listings show built-ins in this sequence, with the user's own templates
  // after them.
  std::vector<TemplateRecord> builtIns = {
      fragment("base-zh", "中文协作", "用中文交流。\n", "协作约定"),
      fragment("engineering", "Engineering", "Verify before you claim.\n"),
      fragment("ui-craft", "界面交付", "Read DESIGN.md first.\n"),
  };
};

TEST_F(TemplateStoreTest, WithoutAFileTheBuiltInsStandAndNothingIsCreated) {
  EXPECT_EQ(store().list(builtIns), builtIns);
  EXPECT_EQ(outcomeOf([&] { store().remove("unknown", builtIns); }),
            "INSTRUCTION_NOT_FOUND|这个片段已删除，请重新选择。");
  // The title differs from the built-in "Engineering" only in case, so the save is refused by the
  // clash check although no file exists yet.
  EXPECT_EQ(outcomeOf([&] { store().save(fragment("new", "ENGINEERING"), builtIns); }),
            "TEMPLATE_INVALID|已有同名片段，请换一个名称。");
  // Covers the refused removal and the refused save as well as the listing: each has to fail
  // before the data root is created.
  EXPECT_FALSE(fs::exists(dataRoot));
}

TEST_F(TemplateStoreTest, WritesTheDocumentAsTheGoldenFileShowsIt) {
  // Title and purpose carry outer white space that is trimmed before writing, while the body must
  // reach the file with its spaces intact.
  store().save(fragment("mine", "  My rules\t", "  keep/this body as given  \n", " why "), builtIns);
  store().save(fragment("engineering", "Engineering", "Verify, then claim.\n"), builtIns);
  store().remove("ui-craft", builtIns);
  // Saved only to be removed again, so the golden file also covers the user's own template that is
  // gone.
  store().save(fragment("scratch", "Scratch"), builtIns);
  store().remove("scratch", builtIns);

  const std::string golden = readFile(fs::path(LUMARC_TEST_FIXTURES_DIR) / "Service" / "templates.json");
  // An exact byte comparison: a change to key order, indentation or the final line break also
  // needs a new golden file.
  EXPECT_EQ(readFile(file()), golden);
  // "engineering" was saved after "mine" but is listed before it, because a changed built-in stays
  // at its built-in position.
  EXPECT_EQ(shown(store().list(builtIns)),
            (std::vector<std::string>{"base-zh:中文协作", "engineering:Engineering*", "mine:My rules*"}));
}

TEST_F(TemplateStoreTest, SavedBuiltInsKeepTheirPlaceAndOwnTemplatesMoveToTheEnd) {
  store().save(fragment("first", "First"), builtIns);
  store().save(fragment("second", "Second"), builtIns);
  store().save(fragment("ui-craft", "界面交付"), builtIns);
  // Saving "first" a second time drops its old place, so it now follows "second".
  const std::vector<TemplateRecord> merged = store().save(fragment("first", "First again"), builtIns);
  EXPECT_EQ(shown(merged),
            (std::vector<std::string>{"base-zh:中文协作", "engineering:Engineering", "ui-craft:界面交付*",
                                      "second:Second*", "first:First again*"}));
  // What `save` returns must match what a new store reads back, so callers can show the result
  // without listing again.
  EXPECT_EQ(merged, store().list(builtIns));
}

TEST_F(TemplateStoreTest, RemovedTemplatesStayAwayUntilSavedAgain) {
  // A built-in template: remembered as removed, gone from the list, not removable twice.
  EXPECT_EQ(shown(store().remove("engineering", builtIns)),
            (std::vector<std::string>{"base-zh:中文协作", "ui-craft:界面交付"}));
  const std::string afterRemoval = readFile(file());
  EXPECT_EQ(outcomeOf([&] { store().remove("engineering", builtIns); }),
            "INSTRUCTION_NOT_FOUND|这个片段已删除，请重新选择。");
  EXPECT_EQ(readFile(file()), afterRemoval);

  // A removed built-in's title is free again.
  store().save(fragment("own", "engineering"), builtIns);
  // The user's own template: its record goes and its identifier is remembered too.
  store().remove("own", builtIns);
  // "own" had to go before "engineering" is saved again below: while listed, its title
  // "engineering" would clash with the returning built-in.
  Json document = json::parse(readFile(file()));
  EXPECT_EQ(document["records"], Json::array());
  EXPECT_EQ(document["deletedIDs"], Json({"engineering", "own"}));

  // Saving a removed identifier brings it back, a built-in one at its own place.
  const std::vector<TemplateRecord> merged = store().save(fragment("engineering", "Engineering"), builtIns);
  EXPECT_EQ(shown(merged),
            (std::vector<std::string>{"base-zh:中文协作", "engineering:Engineering*", "ui-craft:界面交付"}));
  // Only the identifier that was saved again leaves the removed list; "own" stays remembered.
  document = json::parse(readFile(file()));
  EXPECT_EQ(document["deletedIDs"], Json({"own"}));
}

TEST_F(TemplateStoreTest, TitlesClashCaselesslyWithEveryOtherListedTemplate) {
  store().save(fragment("mine", "Straße Notes"), builtIns);
  struct Case {
    std::string id;
    std::string title;
    bool accepted;
  };
  // The cases share one file and run in order, so accepted ones change what later ones meet. The
  // last two pass because a template is not compared with its own record. "STRASSE" matches
  // "Straße" only when ß folds to "ss", which lower-casing letter by letter would not do.
  const std::vector<Case> cases = {
      {"other", "ENGINEERING", false},       // a visible built-in
      {"other", "  engineering \n", false},  // the new title is trimmed
      {"other", "中文协作", false},
      {"other", "STRASSE NOTES", false},  // a stored one, full case folding
      {"other", "Engineering 2", true},
      {"engineering", "engineering", true},  // its own title, other case
      {"mine", "STRASSE notes", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Read anew for each case, because accepted cases rewrite the file.
    const std::string before = readFile(file());
    const std::string outcome = outcomeOf([&] { store().save(fragment(c.id, c.title), builtIns); });
    if (c.accepted) {
      EXPECT_EQ(outcome, "ok");
    } else {
      EXPECT_EQ(outcome, "TEMPLATE_INVALID|已有同名片段，请换一个名称。");
      EXPECT_EQ(readFile(file()), before);
    }
  }
}

TEST_F(TemplateStoreTest, ValidationGivesTheFirstProblem) {
  // Limits count characters as a reader sees them, not bytes or code points. This one is three
  // code points in five bytes, so 80 of them make 400 bytes and still fit a title.
  const std::string combining = "a\xCC\x88\xCC\x81";  // one
  // Three emoji held together by two zero-width joiners: five code points and 18 bytes that count
  // as one character.
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one
  const std::string ok = "ok";
  const std::string noID = "找不到片段标识，请关闭后重新新建。";
  const std::string noTitle = "请填写片段名称。";
  const std::string longTitle = "片段名称最多 80 个字符。";
  const std::string longPurpose = "片段说明最多 500 个字符。";
  const std::string noBody = "请填写规则正文。";
  const std::string bigBody = "规则正文不能超过 256 KiB，请精简后保存。";
  const std::string marker = "正文中不用填写起止标记，请移除标记后保存；鸾匣会在写入时自动添加。";

  struct Case {
    std::string label;
    TemplateRecord record;
    std::string expected;
  };
  // Rows with two problems fix the order of the checks: identifier before title, title before
  // purpose, size before marker. A title is measured after trimming, but a purpose as given, so
  // 499 characters and two spaces make 501 and fail. The body limit is in bytes: 87,381 characters
  // of three bytes are 262,143, and the added "x" reaches exactly 262,144; 87,382 characters make
  // 262,146. Markers are found anywhere in the text, but only in lower case.
  const std::vector<Case> cases = {
      {"plain", fragment("t", "Title"), ok},
      {"empty identifier", fragment("", ""), noID},
      {"identifier of one space", fragment(" ", "Title"), ok},
      {"title of spaces", fragment("t", " \n\t"), noTitle},
      {"80 Chinese with spaces around", fragment("t", "  " + times("规", 80) + " "), ok},
      {"81 Chinese", fragment("t", times("规", 81)), longTitle},
      {"80 with combining marks", fragment("t", times(combining, 80)), ok},
      {"81 with combining marks", fragment("t", times(combining, 81)), longTitle},
      {"80 emoji sequences", fragment("t", times(family, 80)), ok},
      {"81 emoji sequences", fragment("t", times(family, 81)), longTitle},
      {"purpose of 500", fragment("t", "T", "body", times("说", 500)), ok},
      {"purpose of 500 emoji", fragment("t", "T", "body", times(family, 500)), ok},
      {"purpose of 501", fragment("t", "T", "body", times("说", 501)), longPurpose},
      {"purpose of 499 and two spaces", fragment("t", "T", "body", times("说", 499) + "  "), longPurpose},
      {"title before purpose", fragment("t", "", "body", times("说", 501)), noTitle},
      {"body of white space", fragment("t", "T", " \n\r\n\t\xE2\x80\xA8"), noBody},
      {"body of 262,144 bytes", fragment("t", "T", std::string(262'144, 'x')), ok},
      {"body of 262,145 bytes", fragment("t", "T", std::string(262'145, 'x')), bigBody},
      {"body of 87,381 Chinese characters", fragment("t", "T", times("规", 87'381) + "x"), ok},
      {"body of 87,382 Chinese characters", fragment("t", "T", times("规", 87'382)), bigBody},
      {"begin marker", fragment("t", "T", "a\n<!-- lumarc:begin id=project-rules schema=1 -->\nb"), marker},
      {"end marker line", fragment("t", "T", "<!-- lumarc:end id=project-rules -->\n"), marker},
      {"marker inside a word", fragment("t", "T", "xlumarc:endx"), marker},
      {"marker words in other case", fragment("t", "T", "LUMARC:BEGIN and Lumarc:End"), ok},
      {"size before marker", fragment("t", "T", "lumarc:end" + std::string(262'144, 'x')), bigBody},
  };
  for (const Case& c : cases) {
    // No issue comes back as an empty optional, shown here as "ok" so that both outcomes fit one
    // column.
    EXPECT_EQ(TemplateStore::validationIssue(c.record).value_or(ok), c.expected) << c.label;
  }
}

TEST_F(TemplateStoreTest, SavingStoresTrimmedTextsAndTheBodyAsGiven) {
  const std::string title = times("规", 80);
  const std::vector<TemplateRecord> merged =
      store().save(fragment("t", " " + title + "\n", "\n  body  \n", "  why\n"), builtIns);
  // The new record comes last and is marked local, although it was passed in with `isLocal` false.
  EXPECT_EQ(merged.back(), (TemplateRecord{"t", title, "\n  body  \n", "why", true}));
  // `save` reports the validation message under the same code as a title clash, so only the text
  // tells the two apart.
  const std::string invalid =
      outcomeOf([&] { store().save(fragment("u", "U", "<!-- lumarc:end -->"), builtIns); });
  EXPECT_EQ(invalid, "TEMPLATE_INVALID|正文中不用填写起止标记，请移除标记后保存；鸾匣会在写入时自动添加。");
}

TEST_F(TemplateStoreTest, DamagedFilesAreReportedAndNeverOverwritten) {
  // Assembled as text so that a case can hold what a JSON writer might normalize, such as the
  // version `1.0` in place of `1`.
  auto document = [](const std::string& records, const std::string& deleted = "[]",
                     const std::string& version = "1") {
    return R"({"schemaVersion":)" + version + R"(,"records":)" + records + R"(,"deletedIDs":)" + deleted +
           "}";
  };
  // The arguments are inserted without escaping, so they must not contain quotes or backslashes.
  auto record = [](const std::string& id, const std::string& title, const std::string& isLocal = "true",
                   const std::string& body = "rules") {
    return R"({"id":")" + id + R"(","title":")" + title + R"(","body":")" + body +
           R"(","purpose":"","isLocal":)" + isLocal + "}";
  };
  // Besides broken JSON, this covers well-formed documents that break a rule: a missing key,
  // another schema version, an identifier used twice or both stored and removed, a record not
  // marked local, or one that `validationIssue` would refuse.
  const std::vector<std::string> damaged = {
      "",
      "[]",
      "not json",
      R"({"schemaVersion":1,"records":[]})",
      document("[]", "[]", "2"),
      document("[]", "[]", "1.0"),
      document("[" + record("a", "A") + "," + record("a", "B") + "]"),
      document("[" + record("a", "A") + "]", R"(["a"])"),
      document("[" + record("a", "A", "false") + "]"),
      document("[" + record("a", times("规", 81)) + "]"),
      document("[" + record("a", "A", "true", "<!-- lumarc:end id=x -->") + "]"),
      document("[" + record("", "A") + "]"),
      document(R"([{"id":"a","title":"A","body":"rules","isLocal":true}])"),
      document("[]", R"([1])"),
  };
  const std::string corrupt = "TEMPLATE_STORE_CORRUPT|本机片段库无法读取，请检查数据文件后重试。";
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    writeFile(file(), bytes);
    EXPECT_EQ(outcomeOf([&] { store().list(builtIns); }), corrupt);
    // The new fragment is valid and "base-zh" is a built-in, so only the damaged file can make
    // these two calls fail.
    EXPECT_EQ(outcomeOf([&] { store().save(fragment("new", "New"), builtIns); }), corrupt);
    EXPECT_EQ(outcomeOf([&] { store().remove("base-zh", builtIns); }), corrupt);
    EXPECT_EQ(readFile(file()), bytes);
  }
  fs::remove(file());
  // A folder in the file's place must count as damage, not as a missing file, which would bring
  // back the plain built-ins.
  fs::create_directory(file());
  EXPECT_EQ(outcomeOf([&] { store().list(builtIns); }), corrupt);
  EXPECT_EQ(outcomeOf([&] { store().remove("base-zh", builtIns); }), corrupt);

  // An unknown top-level key is no damage; it is not written back.
  fs::remove(file());
  writeFile(file(), R"({"schemaVersion":1,"records":[],"deletedIDs":["ui-craft"],"future":true})");
  EXPECT_EQ(shown(store().list(builtIns)),
            (std::vector<std::string>{"base-zh:中文协作", "engineering:Engineering"}));
  store().remove("base-zh", builtIns);
  // The removal rewrites the document from the keys the store knows, which is why "future"
  // disappears.
  EXPECT_FALSE(json::parse(readFile(file())).contains("future"));
}

}  // namespace
}  // namespace lumarc
