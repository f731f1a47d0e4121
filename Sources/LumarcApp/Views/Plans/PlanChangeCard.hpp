#pragma once

// One change of a plan under review: the action badge and the displayed path on the first line, the change's
// summary below it and the full before/after hash line, selectable, at the bottom; padded 10 on the primary
// colour at 3.5 % opacity in a rounded rectangle (radius 8). Paths and hashes are shown whole, never elided.

#include <QWidget>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Views/Plans/PlanDisclosure.hpp"

namespace lumarc {

class StatusBadge;
class PathLabel;
class TokenLabel;

class PlanChangeCard : public QWidget {
 public:
  explicit PlanChangeCard(const PlanChangeRow& row, QWidget* parent = nullptr);

  const StatusBadge& badge() const noexcept { return *badge_; }
  const PathLabel& pathLabel() const noexcept { return *path_; }
  const PathLabel& hashLabel() const noexcept { return *hash_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StatusBadge* badge_;
  PathLabel* path_;
  PathLabel* hash_;
};

// A section of what the plan will write or run: its heading opens its lines, in the code font, selectable.
// A section of at most kOpenLines lines (a server entry) starts open; a longer one (the whole text of a rule
// block) starts closed, so that it does not push the changes after it out of view.
class PlanContentBox : public PlanDisclosure {
 public:
  static constexpr qsizetype kOpenLines = 12;

  PlanContentBox(const QString& heading, const QStringList& lines, QWidget* parent = nullptr);
};

}  // namespace lumarc
