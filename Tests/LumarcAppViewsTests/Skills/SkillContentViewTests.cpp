// The reading pane of the selected skill: the attached files' tab, the preview of each kind of file, and the
// file manager asked to show the previewed file.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/SkillContentView.hpp"
#include "LumarcApp/Views/Skills/SkillDetailColumn.hpp"
#include "LumarcAppViewsTests/Skills/SkillsFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// The fixture puts five files of different kinds into the selected skill's folder and asks the
// model to load the skill again, because the window was already built by the base SetUp before
// those files existed. The test then opens each file through its row, checks the editor, the
// empty-file label or the notice, and presses the back button before the next one. Widgets are
// found by object name, so renaming one in the views breaks the lookup here.
class ReadingPane : public testing::SkillsFixture {
 protected:
  void SetUp() override {
    SkillsFixture::SetUp();
    package = fs::canonical(homes.paths().libraryRoot() / personal.path);
    // 2 MiB is 2 × 1024 × 1024 = 2,097,152 bytes. A file of exactly that size is still shown; the
    // next one, a single byte longer, is refused.
    testing::writeFile(package / "exact.txt", std::string(2'097'152, 'a'));
    testing::writeFile(package / "over.txt", std::string(2'097'153, 'a'));
    // The byte E9 followed by a line break is not valid UTF-8. The file has 3 + 1 + 1 = 5 bytes,
    // the size expected in the notice.
    testing::writeFile(package / "latin1.txt", "caf\xe9\n");
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold one byte instead of three.
    testing::writeFile(package / "nul.txt", std::string("a\0b", 3));
    testing::writeFile(package / "empty.txt", "");
    model->loadSelectedSkillDocument();
  }

  SkillContentView& pane() { return *page->detailColumn().contentView(); }
  void open(const QString& path) { window->find<SelectionRow>(u"skills.file."_s + path)->click(); }
  // Empty when no notice is up. The labels' texts are joined with a bar, which is why the expected
  // strings carry one between the sentence and the size.
  QString notice() {
    auto* shown = window->window().findChild<QWidget*>(u"skills.file.notice"_s);
    if (shown == nullptr) return {};
    QStringList texts;
    for (auto* label : shown->findChildren<TokenLabel*>()) texts << label->text();
    return texts.join(u"|"_s);
  }

  // Canonical, with links resolved, because the path given to the file manager is compared with it
  // as a string.
  fs::path package;
};

TEST_F(ReadingPane, EachKindOfFileShowsWhatItCan) {
  QTabBar& tabs = *pane().tabs();
  ASSERT_TRUE(tabs.isVisible());
  EXPECT_EQ(tabs.tabText(1), u"附属文件 · 5"_s);
  tabs.setCurrentIndex(1);
  ASSERT_TRUE(pane().showsFiles());

  struct Case {
    QString file;
    QString shows;  // the text shown, or the notice's texts
  };
  const QString tooLarge = u"文件超过 2 MiB，请在文件管理器中查看。|"_s + L10n::byteCount(2'097'153);
  const QString unsupported = u"此格式暂不支持预览，请在文件管理器中查看。|"_s;
  for (const Case& c : {Case{u"exact.txt"_s, u"text"_s}, Case{u"over.txt"_s, tooLarge},
                        Case{u"latin1.txt"_s, unsupported + L10n::byteCount(5)},
                        Case{u"nul.txt"_s, unsupported + L10n::byteCount(3)}, Case{u"empty.txt"_s, u"empty"_s}}) {
    SCOPED_TRACE(c.file.toStdString());
    open(c.file);
    if (c.shows == u"text"_s) {
      auto* text = window->find<QPlainTextEdit>(u"skills.content.document"_s);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->toPlainText().size(), 2'097'152);
      EXPECT_TRUE(text->isReadOnly());
    } else if (c.shows == u"empty"_s) {
      bool found = false;
      for (auto* label : pane().findChildren<TokenLabel*>()) found = found || label->text() == u"此文件为空。"_s;
      EXPECT_TRUE(found);
    } else {
      EXPECT_EQ(notice(), c.shows);
    }
    // The next file is opened by its row, so the list has to be back first.
    window->find<QPushButton>(u"skills.file.back"_s)->click();
  }

  open(u"nul.txt"_s);
  QStringList revealed;
  {
    // Takes the path in place of the system's file manager for as long as the block lasts.
    const FileRevealer::StandIn standIn([&](const QString& path) { revealed << path; });
    window->find<QPushButton>(u"skills.file.reveal"_s)->click();
  }
  EXPECT_EQ(revealed, QStringList{QString::fromStdString((package / "nul.txt").string())});
  testing::saveScreenshots(window->window(), u"skills-reading-pane"_s);
  testing::expectTextWholeEverywhere(window->window(), u"skills-reading-pane"_s);

  // A switch of tab drops the preview: back on the files tab the list shows again.
  tabs.setCurrentIndex(0);
  EXPECT_FALSE(model->selectedSkillFile().has_value());
  tabs.setCurrentIndex(1);
  EXPECT_EQ(window->window().findChild<QPushButton*>(u"skills.file.back"_s), nullptr);
}

}  // namespace
}  // namespace lumarc
