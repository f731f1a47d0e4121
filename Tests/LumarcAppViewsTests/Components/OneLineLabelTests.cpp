#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(OneLineLabel, ALongTextIsCutAtTheEndAndStillReadWhole) {
  const QString text = u"Lumarc Ombrel — a rather long translated brand title"_s;
  QWidget row;
  auto* line = new QHBoxLayout(&row);
  auto* label = new OneLineLabel(text, AppFont::heading(), AppColor::ink);
  line->addWidget(label);
  row.resize(label->sizeHint().width() + 40, 40);
  row.show();
  EXPECT_EQ(label->text(), text) << "room enough: shown whole";
  EXPECT_TRUE(label->toolTip().isEmpty());

  row.resize(120, 40);
  QCoreApplication::processEvents();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_FALSE(label->text().contains(u'\n'));
  EXPECT_LE(label->width(), 120);
  EXPECT_EQ(label->toolTip(), text);
  EXPECT_EQ(label->accessibleName(), text);

  label->setFullText(u"鸾匣"_s);
  EXPECT_EQ(label->text(), u"鸾匣"_s);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST(LineLimitedLabel, ATextLongerThanItsLinesEndsInAnEllipsisAndItsLayoutGivesTheLinesWhole) {
  const QString longText = u"Pins down verification, boundaries and testing so that every task ends with evidence "
                           u"that it works, and keeps going well past the third line of a narrow column."_s;
  QWidget column;
  auto* stack = new QVBoxLayout(&column);
  auto* label = new LineLimitedLabel(longText, AppFont::secondary(), SystemColor::secondary, 2);
  stack->addWidget(label);
  stack->addStretch(1);
  column.resize(200, 300);
  column.show();
  testing::settleLayouts();

  EXPECT_EQ(label->text().count(u'\n'), 1) << label->text().toStdString();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(label->toolTip(), longText);
  EXPECT_GE(label->height(), wrappedHeight(label->text(), label->font(), label->width())) << "no line's foot cut";
  EXPECT_TRUE(testing::textFaults(column).isEmpty()) << testing::textFaults(column).join(u'\n').toStdString();

  label->setFullText(u"Short."_s);
  testing::settleLayouts();
  EXPECT_EQ(label->text(), u"Short."_s);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

}  // namespace
}  // namespace lumarc
