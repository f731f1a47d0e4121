// Pages and their tests find a component among a page's widgets by its type. A component class without a
// meta-object of its own is taken by such a lookup for any widget of its Qt base class, and whatever is then
// read of it as that component is read from another widget's memory.

#include <gtest/gtest.h>

#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// `make` puts one component on a page beside a plain label and a plain scroll area (the Qt classes the
// components build on); a lookup by the component's type finds it alone.
template <class Component, class Make>
void expectFoundAlone(Make make) {
  QWidget page;
  new QLabel(u"Beside it"_s, &page);
  new QScrollArea(&page);
  Component* component = make(&page);
  const char* name = Component::staticMetaObject.className();
  EXPECT_EQ(page.findChildren<Component*>(Qt::FindDirectChildrenOnly), QList<Component*>{component}) << name;
  EXPECT_EQ(page.findChild<Component*>(QString(), Qt::FindDirectChildrenOnly), component) << name;
}

TEST(ComponentLookup, AComponentIsFoundByItsTypeAndNoOtherWidgetIs) {
  expectFoundAlone<StatusBadge>(
      [](QWidget* page) { return new StatusBadge(u"Ready"_s, BadgeTone::positive, page); });
  expectFoundAlone<TokenLabel>(
      [](QWidget* page) { return new TokenLabel(u"Text"_s, AppFont::body(), AppColor::ink, page); });
  expectFoundAlone<IdentifierLabel>(
      [](QWidget* page) { return new IdentifierLabel(u"skill-id"_s, AppFont::code(), AppColor::ink, page); });
  expectFoundAlone<PathLabel>([](QWidget* page) {
    return new PathLabel(u"/home/someone/skills"_s, AppFont::code(), AppColor::ink, page);
  });
  expectFoundAlone<IdentifierLine>(
      [](QWidget* page) { return new IdentifierLine(u"ID"_s, u"skill-id"_s, true, page); });
  expectFoundAlone<EmptyState>(
      [](QWidget* page) { return new EmptyState(u"key"_s, u"Nothing"_s, u"Yet"_s, page); });
  expectFoundAlone<SymbolView>(
      [](QWidget* page) { return new SymbolView(u"key"_s, 16, AppColor::ink, page); });
}

}  // namespace
}  // namespace lumarc
