// A name shown whole wherever it fits: wrapped only at spaces, never at a hyphen or inside a word, a word too
// wide for the row cut in the middle with the whole name in the tooltip; and in a title row, the button or
// badge beside the name only while the name's words fit whole beside it, else under it.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/NameBesideAction.hpp"
#include "LumarcApp/Views/Components/NameLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct NameAtWidth {
  const char* name;
  // The width offered, in widths of the name's widest word (a fraction: narrower than it).
  double widths;
  // The lines expected: "" stands for a line cut in the middle.
  std::vector<const char*> lines;
};

TEST(NameLabel, WrapsOnlyAtSpacesAndCutsInTheMiddleOnlyAWordWiderThanItsRow) {
  const NameAtWidth cases[] = {
      {"customer-portal-web", 1.0, {"customer-portal-web"}},
      {"customer-portal-web", 3.0, {"customer-portal-web"}},
      // Where "customer-" would fit, the word is still not broken at its hyphen: it is cut, both ends kept.
      {"customer-portal-web", 0.6, {""}},
      {"my team notes", 1.0, {"my", "team", "notes"}},
      {"an interface-definition", 1.0, {"an", "interface-definition"}},
      {"an interface-definition", 2.0, {"an interface-definition"}},
      {"公司知识库全文检索与同步服务", 1.0, {"公司知识库全文检索与同步服务"}},
  };
  for (const NameAtWidth& named : cases) {
    const QString name = QString::fromUtf8(named.name);
    SCOPED_TRACE(named.name + std::string(" at ") + std::to_string(named.widths));
    QFont font = AppFont::title();
    font.setWeight(QFont::Bold);
    NameLabel label(name, font, AppColor::ink);
    const int width = static_cast<int>(label.widestWord() * named.widths);
    label.show();
    label.resize(width, label.heightForWidth(width));
    const QStringList lines = label.text().split(u'\n');
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), named.lines.size()) << label.text().toStdString();
    const QFontMetrics metrics(font);
    for (qsizetype index = 0; index < lines.size(); ++index) {
      const QString expected = QString::fromUtf8(named.lines[static_cast<std::size_t>(index)]);
      EXPECT_LE(metrics.horizontalAdvance(lines[index]), width) << lines[index].toStdString();
      EXPECT_FALSE(lines[index].endsWith(u'-')) << "broken at a hyphen";
      if (!expected.isEmpty()) {
        EXPECT_EQ(lines[index], expected);
        continue;
      }
      // Cut in the middle: its start and its end kept.
      EXPECT_TRUE(lines[index].contains(QChar(0x2026))) << lines[index].toStdString();
      EXPECT_EQ(lines[index].front(), name.front());
      EXPECT_EQ(lines[index].back(), name.back());
    }
    EXPECT_EQ(label.height(), static_cast<int>(lines.size()) * metrics.lineSpacing());
    EXPECT_EQ(label.isCut(), label.toolTip() == name);
    EXPECT_EQ(label.toolTip().isEmpty(), !label.isCut());
    EXPECT_EQ(label.accessibleName(), name);
  }
}

TEST(NameBesideAction, TheButtonStandsBesideANameThatFitsAndUnderOneThatDoesNot) {
  QWidget card;
  auto* column = new QVBoxLayout(&card);
  column->setContentsMargins(0, 0, 0, 0);
  QFont font = AppFont::title();
  font.setWeight(QFont::Bold);
  auto* name = new NameLabel(u"customer-portal-web"_s, font, AppColor::ink);
  auto* button = new QPushButton(u"Preview Changes"_s);
  auto* row = new NameBesideAction(name, button);
  column->addWidget(row);
  column->addStretch(1);
  const int beside = name->wholeWidth() + NameBesideAction::kSpacing + button->sizeHint().width();
  for (const int width : {beside + 40, beside, beside - 1, name->wholeWidth(), name->wholeWidth() / 2}) {
    SCOPED_TRACE(width);
    card.resize(width, 400);
    card.show();
    testing::settleLayouts();
    const QRect nameRect = name->geometry();
    const QRect buttonRect = button->geometry();
    EXPECT_EQ(name->text().count(u'\n'), 0) << "one line: " << name->text().toStdString();
    EXPECT_FALSE(nameRect.intersects(buttonRect)) << "nothing drawn over the name";
    EXPECT_LE(buttonRect.right(), row->width() - 1);
    EXPECT_EQ(buttonRect.size(), button->sizeHint());
    if (width >= beside) {
      EXPECT_TRUE(row->besideAt(width));
      EXPECT_EQ(buttonRect.top(), nameRect.top()) << "beside, tops aligned";
      EXPECT_FALSE(name->isCut());
    } else {
      EXPECT_FALSE(row->besideAt(width));
      EXPECT_GE(buttonRect.top(), nameRect.bottom()) << "under the name";
      EXPECT_EQ(buttonRect.left(), 0);
      EXPECT_EQ(name->isCut(), width < name->wholeWidth()) << "whole wherever its row holds it";
    }
    EXPECT_GE(row->height(), row->heightForWidth(width));
  }
}

}  // namespace
}  // namespace lumarc
