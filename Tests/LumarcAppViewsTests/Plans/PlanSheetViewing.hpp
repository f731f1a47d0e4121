#pragma once

// What of a widget in the plan sheet the reviewer sees without scrolling: its rectangle in the sheet cut to
// what each scroll area it lies in shows of it. And approving as the reviewer does: the approve button, then
// the confirmation's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <string>

#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"

namespace lumarc::testing {

// Empty when none of it shows.
inline QRect shownRect(const QWidget& widget, const PlanSheet& sheet) {
  QRect rect(widget.mapTo(&sheet, QPoint(0, 0)), widget.size());
  for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &sheet; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QScrollArea*>(up)) {
      rect &= QRect(area->viewport()->mapTo(&sheet, QPoint(0, 0)), area->viewport()->size());
    }
  }
  return rect & sheet.rect();
}

// Why `widget` cannot be read whole without scrolling; empty when it can. `outsideTheList`: it must also lie
// outside the list of changes (what must be read before approving never scrolls away with it).
inline std::string notInView(const QWidget& widget, const PlanSheet& sheet, bool outsideTheList = true) {
  if (!widget.isVisibleTo(&sheet)) return "hidden";
  const auto* list = sheet.findChild<QScrollArea*>(QStringLiteral("plan.changes"));
  if (outsideTheList && list != nullptr && list->isAncestorOf(&widget)) return "inside the list of changes";
  const QRect whole(widget.mapTo(&sheet, QPoint(0, 0)), widget.size());
  if (shownRect(widget, sheet) != whole) return "partly out of view";
  return {};
}

inline void confirmApproval(PlanSheet& sheet) {
  ASSERT_TRUE(sheet.approveButton().isEnabled());
  QTest::mouseClick(&sheet.approveButton(), Qt::LeftButton);
  ASSERT_NE(sheet.confirmation(), nullptr);
  QTest::mouseClick(&sheet.confirmation()->confirmButton(), Qt::LeftButton);
  QApplication::processEvents();
}

}  // namespace lumarc::testing
