#pragma once

// The page of a section whose own page this build does not have yet ("page.<section>"): the section's page
// header (its eyebrow, title and detail, as its own page will show them) over an empty state that says
// plainly that the page is not built yet. The texts follow the language. Later builds replace it section by
// section.

#include <QWidget>

#include "LumarcApp/Model/NavigationItem.hpp"

namespace lumarc {

class EmptyState;
class PageHeader;

class PlaceholderPage : public QWidget {
  Q_OBJECT

 public:
  explicit PlaceholderPage(NavigationItem section, QWidget* parent = nullptr);

  NavigationItem section() const noexcept { return section_; }
  const PageHeader& header() const noexcept { return *header_; }
  const EmptyState& emptyState() const noexcept { return *emptyState_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  NavigationItem section_;
  PageHeader* header_;
  EmptyState* emptyState_;
};

}  // namespace lumarc
