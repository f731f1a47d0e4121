#pragma once

// A part of the plan sheet's change list that opens in place: on a panel like a change card's (the primary
// colour at 3.5 % opacity in a rounded rectangle of radius 8, padded 10), a disclosure group whose header
// row is the title in AppFont::secondary, semibold, and whose content shows below it while open. Used for
// what would otherwise push the changes out of view: the full text the plan writes, and the program's own
// bookkeeping files.

#include <QWidget>

class QString;

namespace lumarc {

class DisclosureGroup;

// Fills `widget` with the panel every card of the plan sheet's list is drawn on.
void paintPlanPanel(QWidget& widget);

class PlanDisclosure : public QWidget {
 public:
  // Takes `content` over; it starts shown when `expanded`.
  PlanDisclosure(const QString& title, QWidget* content, bool expanded, QWidget* parent = nullptr);

  DisclosureGroup& group() const noexcept { return *group_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DisclosureGroup* group_;
};

}  // namespace lumarc
