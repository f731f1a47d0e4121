/*
 * Checks how Chinese key texts become the words shown in each language. A key is looked up in the
 * English table or kept as it is, its "%@" slots are filled, and a text nested as a value is
 * translated on its own before it goes into the outer one. The render, date and size tables make
 * one call under both languages and compare the pair, while other tests set a scoped language,
 * which a call without an explicit language reads. The Translator tests bring their own small
 * table or an empty one, so changes to the application's table do not touch them.
 */
#include <gtest/gtest.h>

#include <QTextBoundaryFinder>
#include <chrono>
#include <optional>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Model/Text/Translator.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::InBothLanguages;
using testing::inBothLanguages;
using testing::ScopedLanguage;

// One text with its expected wording in each language; `what` is printed when the case fails. For
// a key the table lacks, `english` repeats the Chinese wording, since the key itself is what gets
// shown.
struct RenderCase {
  const char* what;
  LocalizedText text;
  QString chinese;
  QString english;  // read through the application's English table
};

// Keys "这句不在表里 %@", "外层不在表里：%@" and "不在表里" are deliberately absent from the table.
TEST(L10n, RendersTextsInBothLanguagesThroughTheEnglishTable) {
  // Values and slots must agree in number before anything is filled: "已载入 %@ 个本机项目" has one slot
  // and no value, so the key comes back with its "%@" showing, and "尚未添加项目" has no slot for "x",
  // which is dropped. Filling does not look again at what it has put in, so the value "a%@b %1"
  // keeps both marks. An outer key missing from the table does not stop the lookup of its inner
  // text: with 2 inside, "外层不在表里：%@" ends in "Skills: 2".
  const std::vector<RenderCase> cases = {
      {"a key with one value", LocalizedText(u"已载入 %@ 个本机项目"_s, {3}), u"已载入 3 个本机项目"_s,
       u"Local projects loaded: 3"_s},
      {"a slot at the start", LocalizedText(u"%@ 个技能"_s, {u"12"_s}), u"12 个技能"_s, u"Skills: 12"_s},
      {"a key the table lacks keeps its Chinese with the slot filled",
       LocalizedText(u"这句不在表里 %@"_s, {u"x"_s}), u"这句不在表里 x"_s, u"这句不在表里 x"_s},
      {"fewer values than slots give the raw key", LocalizedText(u"已载入 %@ 个本机项目"_s),
       u"已载入 %@ 个本机项目"_s, u"已载入 %@ 个本机项目"_s},
      {"more values than slots give the raw key", LocalizedText(u"尚未添加项目"_s, {u"x"_s}),
       u"尚未添加项目"_s, u"尚未添加项目"_s},
      {"a raw value holding %@ or %1 stays literal",
       LocalizedText(u"已保存技能 %@；项目更新仍需生成计划"_s, {u"a%@b %1"_s}),
       u"已保存技能 a%@b %1；项目更新仍需生成计划"_s,
       u"Skill a%@b %1 saved; updating projects still needs a plan"_s},
      {"a nested text is translated on its own",
       LocalizedText(u"已生成插件%@计划；等待本机人工批准"_s, {LocalizedText(u"安装"_s)}),
       u"已生成插件安装计划；等待本机人工批准"_s,
       u"Plugin Install plan created; waiting for approval on this computer"_s},
      {"an inner text in the table inside an outer one that is not",
       LocalizedText(u"外层不在表里：%@"_s, {LocalizedText(u"尚未添加项目"_s)}),
       u"外层不在表里：尚未添加项目"_s, u"外层不在表里：No projects added yet"_s},
      {"a nested text's own values",
       LocalizedText(u"外层不在表里：%@"_s, {LocalizedText(u"%@ 个技能"_s, {2})}),
       u"外层不在表里：2 个技能"_s, u"外层不在表里：Skills: 2"_s},
      {"three texts joined, each on its line",
       LocalizedText::joining({u"尚未添加项目"_s, u"不在表里"_s, u"本机快照已载入"_s}),
       u"尚未添加项目\n不在表里\n本机快照已载入"_s,
       u"No projects added yet\n不在表里\nLocal snapshot loaded"_s},
      {"no texts joined", LocalizedText::joining(std::vector<QString>{}), u""_s, u""_s},
      {"the empty key", LocalizedText(u""), u""_s, u""_s},
  };
  for (const RenderCase& test : cases) {
    // The text is built once, outside either language, and the language takes effect when the
    // lambda calls tr, so one value must serve both windows.
    EXPECT_EQ(inBothLanguages([&] { return L10n::tr(test.text); }),
              (InBothLanguages{test.chinese, test.english}))
        << test.what;
  }
}

TEST(L10n, TextLooksUpFixedLabelsOnlyInEnglish) {
  {
    // The inner block ends this object's life before the English one below is made, so the two
    // settings do not overlap.
    const ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(L10n::text(u"取消"_s), u"取消"_s);
    // The argument has to beat the scoped choice: Chinese is set here, yet English is asked for
    // and "Cancel" must come back. The mirrored check further down asks for Chinese under English.
    EXPECT_EQ(L10n::text(u"取消"_s, AppLanguage::english), u"Cancel"_s) << "a given language wins";
  }
  const ScopedLanguage english(AppLanguage::english);
  EXPECT_EQ(L10n::text(u"取消"_s), u"Cancel"_s);
  // A label the table lacks falls back to its own key, so an English window shows the Chinese text
  // rather than nothing.
  EXPECT_EQ(L10n::text(u"不在表里"_s), u"不在表里"_s);
  EXPECT_EQ(L10n::text(u"取消"_s, AppLanguage::chinese), u"取消"_s);
  // The scoped language is still English here. If the argument reached the outer text alone, the
  // nested label would come out as "Cancel" inside a Chinese sentence.
  EXPECT_EQ(L10n::tr(LocalizedText(u"%@ 个技能"_s, {LocalizedText(u"取消"_s)}), AppLanguage::chinese),
            u"取消个技能"_s)
      << "the given language reaches nested texts";
}

// The list is read from the front and the first Chinese or English entry decides: French is passed
// over in the first case, so "zh-Hans-CN" gives Chinese, while "en-GB" ahead of "zh-Hans" gives
// English. Traditional Chinese counts as Chinese too. A list with neither language, or an empty
// one, ends in English.
TEST(L10n, SystemChoiceFollowsThePreferredLanguages) {
  struct Case {
    QStringList preferred;
    QString expected;
  };
  const std::vector<Case> cases = {
      {{u"fr-FR"_s, u"zh-Hans-CN"_s}, u"取消"_s},
      {{u"zh-Hant-TW"_s}, u"取消"_s},
      {{u"en-GB"_s, u"zh-Hans"_s}, u"Cancel"_s},
      {{u"fr-FR"_s}, u"Cancel"_s},
      {{}, u"Cancel"_s},
      {{u"ZH-Hans"_s}, u"Cancel"_s},  // the prefix test is case-sensitive
  };
  for (const Case& test : cases) {
    // The preferred list is handed in with the system choice, so the outcome does not hang on the
    // languages of the machine that runs the test.
    const ScopedLanguage system(AppLanguage::system, test.preferred);
    EXPECT_EQ(L10n::text(u"取消"_s), test.expected) << test.preferred.join(u',').toStdString();
  }
}

// An empty table must still fill slots: the lookup finds nothing, the key stands in for the
// English text, and the value 3 goes into it as usual.
TEST(Translator, WithoutATableEveryLanguageShowsTheChineseKeys) {
  const TranslationTable none;
  const Translator english(none, AppLanguage::english);
  EXPECT_EQ(english.text(u"取消"_s), u"取消"_s);
  EXPECT_EQ(english.render(LocalizedText(u"已载入 %@ 个本机项目"_s, {3})), u"已载入 3 个本机项目"_s);
}

// The first entry gives two slots to a key with one, the second gives one slot to a key with none.
// Filling "Loaded %@ of %@ projects" with the single value 3 would leave a slot open, so the raw
// key is shown, its own "%@" unfilled.
TEST(Translator, AValueWithOtherSlotsThanItsKeyGivesTheRawKey) {
  const TranslationTable table = TranslationTable::fromJson(
      R"({"已载入 %@ 个本机项目": "Loaded %@ of %@ projects", "尚未添加项目": "None %@"})");
  const Translator english(table, AppLanguage::english);
  EXPECT_EQ(english.render(LocalizedText(u"已载入 %@ 个本机项目"_s, {3})), u"已载入 %@ 个本机项目"_s);
  EXPECT_EQ(english.render(LocalizedText(u"尚未添加项目"_s)), u"尚未添加项目"_s);
  // Chinese does not go through the faulty English entry, so the same table and the same text are
  // filled normally.
  EXPECT_EQ(Translator(table, AppLanguage::chinese).render(LocalizedText(u"已载入 %@ 个本机项目"_s, {3})),
            u"已载入 3 个本机项目"_s);
}

// "a、b、c 等共 8 个 保持现在的样子" had a blank between two Chinese characters; a path keeps its blank, so
// that where it ends stays plain.
TEST(Translator, NoBlankStandsBetweenATranslatedArgumentsChineseEndAndChineseText) {
  // No table is needed, because the rule concerns how values are joined into the Chinese key.
  const TranslationTable none;
  const Translator chinese(none, AppLanguage::chinese);
  // Renders as "a、b、c 等共 8 个": it starts with a Latin letter and ends with a Chinese character, so
  // one value tests both of its edges.
  const LocalizedText counted(u"%@ 等共 %@ 个"_s, {u"a、b、c"_s, 8});
  EXPECT_EQ(chinese.render(LocalizedText(u"%@ 保持现在的样子"_s, {counted})), u"a、b、c 等共 8 个保持现在的样子"_s);
  // This value is a translated text as well, but it ends in the Latin "AGENTS.md", so the blank
  // before the Chinese words stays.
  EXPECT_EQ(chinese.render(LocalizedText(u"%@ 保持现在的样子"_s, {LocalizedText(u"%@"_s, {u"AGENTS.md"_s})})),
            u"AGENTS.md 保持现在的样子"_s);
  // The value ends in a Chinese character but is a raw string, not a translated text, so its blank
  // stays. The kind of the value matters here, not just its last character.
  EXPECT_EQ(chinese.render(LocalizedText(u"%@ 保持现在的样子"_s, {u"规则/说明"_s})), u"规则/说明 保持现在的样子"_s);
  // The blank before the slot stays, since the value begins with "a"; the one after it goes, since
  // the value ends in "个".
  EXPECT_EQ(chinese.render(LocalizedText(u"把 %@ 放回"_s, {counted})), u"把 a、b、c 等共 8 个放回"_s);
}

// A translated text set in quotation marks names a thing (a plan's title): in English it begins with a capital,
// though the same phrase begins in lower case inside a sentence; a raw name in quotation marks stays as it is.
TEST(Translator, ATranslatedTextInQuotationMarksBeginsWithACapital) {
  // The entries start in lower case on purpose: a capital in the result can then come only from
  // the quotation rule, not from the table.
  const TranslationTable table = TranslationTable::fromJson(
      R"({"“%@”这次写入": "the write “%@”", "写入规则到 %@": "writes rules into %@", "%@；%@": "%@; %@"})");
  const Translator english(table, AppLanguage::english);
  // Two nested texts in one title show that the capital goes to the first letter after the opening
  // mark alone; the second "writes" stays in lower case.
  const LocalizedText title(u"%@；%@"_s, {LocalizedText(u"写入规则到 %@"_s, {u"AGENTS.md"_s}),
                                          LocalizedText(u"写入规则到 %@"_s, {u"CLAUDE.md"_s})});
  EXPECT_EQ(english.render(LocalizedText(u"“%@”这次写入"_s, {title})),
            u"the write “Writes rules into AGENTS.md; writes rules into CLAUDE.md”"_s);
  EXPECT_EQ(english.render(LocalizedText(u"“%@”这次写入"_s, {u"docx"_s})), u"the write “docx”"_s);
  EXPECT_EQ(english.render(title), u"writes rules into AGENTS.md; writes rules into CLAUDE.md"_s);
}

// One bad entry empties the whole table: in {"取消": "Cancel", "好": null} the good first pair is
// lost with the second. The last document holds the byte 0xff, which is not valid UTF-8.
TEST(TranslationTable, ATableThatIsNotAnObjectOfStringsIsEmpty) {
  for (const char* document :
       {"", "not json", "[]", "\"text\"", R"({"取消": 1})", R"({"取消": "Cancel", "好": null})",
        R"({"取消": ["Cancel"]})", "{\"\xff\": \"x\"}"}) {
    EXPECT_TRUE(TranslationTable::fromJson(document).empty()) << document;
  }
  // An empty key with an empty value is still a pair of strings, so it does not spoil the table.
  const TranslationTable table = TranslationTable::fromJson(R"({"取消": "Cancel", "": ""})");
  // find gives a pointer that is null for a key the table lacks, so this must be an assertion that
  // stops the test before the next line dereferences it.
  ASSERT_NE(table.find(u"取消"_s), nullptr);
  EXPECT_EQ(*table.find(u"取消"_s), u"Cancel"_s);
  EXPECT_EQ(table.find(u"取 消"_s), nullptr);
}

TEST(TranslationTable, AFileThatCannotBeReadIsEmptyAndTheResourceLoads) {
  EXPECT_TRUE(TranslationTable::fromFile(u"/nonexistent/English.json"_s).empty());
  EXPECT_TRUE(TranslationTable::fromFile(u":/App/Missing.json"_s).empty());
  EXPECT_FALSE(TranslationTable::english().empty());
  // Comparing addresses shows that both calls return the same object, so a reference to it can be
  // shared.
  EXPECT_EQ(&TranslationTable::english(), &TranslationTable::english()) << "loaded once";
}

TEST(LocalizedText, ValuesCompareByKeyAndArgumentsNestedOnesIncluded) {
  const LocalizedText nested(u"%@ 个技能"_s, {LocalizedText(u"取消"_s)});
  EXPECT_EQ(nested, LocalizedText(u"%@ 个技能"_s, {LocalizedText(u"取消"_s)}));
  // A raw value is shown as it is and a localised one is looked up, so the two must not count as
  // equal even when their characters match.
  EXPECT_NE(nested, LocalizedText(u"%@ 个技能"_s, {u"取消"_s})) << "raw and localised differ";
  EXPECT_NE(nested, LocalizedText(u"%@ 个技能"_s, {LocalizedText(u"确定"_s)}));
  EXPECT_EQ(LocalizedText(u"尚未添加项目"), LocalizedText(u"尚未添加项目"_s));
  const LocalizedText joined = LocalizedText::joining({u"甲"_s, u"乙"_s});
  // Joining builds an ordinary text with one slot for each part and a line break between slots.
  // Each part becomes a nested text, which is why it is translated separately.
  EXPECT_EQ(joined.key(), u"%@\n%@"_s);
  ASSERT_EQ(joined.arguments().size(), 2u);
  EXPECT_EQ(joined.arguments()[1].localized(), LocalizedText(u"乙"_s));
  EXPECT_EQ(LocalizedText::joining(std::vector<std::string>{"甲", "乙"}), joined) << "core texts join alike";
}

struct DateCase {
  std::int64_t secondsSinceEpoch;
  QString chinese;
  QString english;
};

// The test environment runs in UTC (TZ is set by the test target).
TEST(L10n, DatesShowYearMonthDayHourAndMinuteInTheLanguagesLocale) {
  // Chinese uses the 24-hour clock and English the 12-hour one, so second 0, midnight on 1 January
  // 1970, reads "00:00" in one and "12:00 AM" in the other.
  const std::vector<DateCase> cases = {
      {1767625620, u"2026年1月5日 15:07"_s, u"Jan 5, 2026 at 3:07 PM"_s},
      {1773047100, u"2026年3月9日 09:05"_s, u"Mar 9, 2026 at 9:05 AM"_s},
      {0, u"1970年1月1日 00:00"_s, u"Jan 1, 1970 at 12:00 AM"_s},
  };
  // What is read: the joiners and no-break spaces that hold a date together are read as nothing and a blank.
  const auto read = [](QString shown) { return shown.remove(QChar(0x2060)).replace(QChar(0x00A0), u' '); };
  for (const DateCase& test : cases) {
    const std::chrono::sys_seconds instant{std::chrono::seconds(test.secondsSinceEpoch)};
    EXPECT_EQ(inBothLanguages([&] { return read(L10n::date(instant)); }),
              (InBothLanguages{test.chinese, test.english}));
  }
}

// A date never breaks across lines, however narrow the column it stands in ("2026年12" over "月16日"): no
// line may end anywhere inside it, in either language, while a sentence around it may still break before and
// after.
TEST(L10n, ADateHasNoPlaceInsideItWhereALineMayBreak) {
  const std::chrono::sys_seconds instant{std::chrono::seconds(1797422400)};  // 2026-12-16 12:00 UTC
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::chinese ? "zh" : "en");
    testing::ScopedLanguage chosen(language);
    const QString date = L10n::date(instant);
    // Text on both sides of the date gives the finder real places to break before and after it.
    const QString sentence = u"有效期至 "_s + date + u" 之后"_s;
    const qsizetype begin = sentence.indexOf(date);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, sentence);
    std::vector<qsizetype> inside;
    for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary()) {
      // Both ends are left out, as a break right before or right after the date is allowed.
      // Positions are stored relative to the start of the date.
      if (at > begin && at < begin + date.size()) inside.push_back(at - begin);
    }
    EXPECT_TRUE(inside.empty()) << date.toStdString() << " may break at " << inside.size() << " places";
    // An empty or wrongly formatted date would also have no break inside it, so the start of the
    // text is checked too.
    EXPECT_TRUE(date.startsWith(language == AppLanguage::chinese ? u"2026"_s : u"Dec"_s))
        << date.toStdString();
  }
}

struct SizeCase {
  std::int64_t bytes;
  QString chinese;
  QString english;
};

// Zero is a figure like any other size: "Zero bytes" in the middle of a sentence reads as a word for nothing.
TEST(L10n, ByteCountsUseDecimalUnitsAndWriteZeroAsAFigure) {
  // Units step by 1000 and the digits shown grow with the unit: 1500 bytes round to "2 kB" without
  // decimals, 1,250,000 to "1.3 MB" with one, and 1,234,567,890 to "1.23 GB" with two. The largest
  // 64-bit value, about 9.22 times 10 to the 18th, must still fit a unit. Negative sizes keep
  // their sign, and -1 takes the singular "byte".
  const std::vector<SizeCase> cases = {
      {0, u"0 字节"_s, u"0 bytes"_s},
      {1, u"1 字节"_s, u"1 byte"_s},
      {999, u"999 字节"_s, u"999 bytes"_s},
      {1000, u"1 kB"_s, u"1 kB"_s},
      {1499, u"1 kB"_s, u"1 kB"_s},
      {1500, u"2 kB"_s, u"2 kB"_s},
      {999'499, u"999 kB"_s, u"999 kB"_s},
      {999'999, u"1 MB"_s, u"1 MB"_s},  // rounds up into the next unit, never "1000 kB"
      {1'250'000, u"1.3 MB"_s, u"1.3 MB"_s},
      {2'000'000, u"2 MB"_s, u"2 MB"_s},
      {1'234'567'890, u"1.23 GB"_s, u"1.23 GB"_s},
      {5'000'000'000'000, u"5 TB"_s, u"5 TB"_s},
      {9'223'372'036'854'775'807, u"9.22 EB"_s, u"9.22 EB"_s},
      {-2000, u"-2 kB"_s, u"-2 kB"_s},
      {-1, u"-1 字节"_s, u"-1 byte"_s},
  };
  for (const SizeCase& test : cases) {
    EXPECT_EQ(inBothLanguages([&] { return L10n::byteCount(test.bytes); }),
              (InBothLanguages{test.chinese, test.english}))
        << test.bytes;
  }
}

TEST(AppLanguage, RawValuesMatchExactly) {
  EXPECT_EQ(parseAppLanguage("zh-Hans"), AppLanguage::chinese);
  EXPECT_EQ(parseAppLanguage("en"), AppLanguage::english);
  EXPECT_EQ(parseAppLanguage("system"), AppLanguage::system);
  // Near misses in case or length give no value at all instead of a guessed language.
  for (const char* text : {"zh-hans", "EN", "System", "zh", ""})
    EXPECT_EQ(parseAppLanguage(text), std::nullopt) << text;
  // An explicit choice ignores the preferred languages, even when they name the other language.
  EXPECT_EQ(resolved(AppLanguage::chinese, {u"en-US"_s}), AppLanguage::chinese);
  EXPECT_EQ(resolved(AppLanguage::english, {u"zh-CN"_s}), AppLanguage::english);
  EXPECT_EQ(locale(AppLanguage::chinese).language(), QLocale::Chinese);
  EXPECT_EQ(locale(AppLanguage::english).language(), QLocale::English);
}

}  // namespace
}  // namespace lumarc
