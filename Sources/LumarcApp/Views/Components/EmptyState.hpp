#pragma once

// What a column shows when it has nothing to show: centred in all the space it is offered, 40 in from every
// edge, a stack 12 apart of the symbol `icon` (28 pixels, AppColor::accentText), the title in
// AppFont::heading and the detail in AppFont::body and the secondary colour, centred line by line and never
// wider than 360. Texts are shown as passed (callers translate them).

#include <QString>
#include <QWidget>

namespace lumarc {

class SymbolView;
class TokenLabel;

class EmptyState : public QWidget {
  Q_OBJECT

 public:
  EmptyState(const QString& icon, const QString& title, const QString& detail, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& detail);
  // How far in from every edge the stack stands (40 unless told): less where actions follow under it in a
  // column that may be short.
  void setPadding(int padding);

  const SymbolView& symbolView() const noexcept { return *symbol_; }
  const TokenLabel& titleLabel() const noexcept { return *title_; }
  const TokenLabel& detailLabel() const noexcept { return *detail_; }

 private:
  SymbolView* symbol_;
  TokenLabel* title_;
  TokenLabel* detail_;
};

}  // namespace lumarc
