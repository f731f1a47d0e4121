#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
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

}  // namespace
}  // namespace lumarc
