#pragma once

// The opening of a page, three lines 7 apart at the leading edge: the eyebrow in capitals (the whole text by
// the Unicode upper-case mapping, whatever the locale) in AppFont::metadata made semibold with 1.1 pixels of
// letter spacing, in AppColor::accentText; the title in AppFont::pageTitle, in AppColor::ink; the detail in
// AppFont::body, in the secondary colour. Titles and details wrap. The header has no padding of its own;
// the page places it. Texts are shown as passed (callers translate them).

#include <QString>
#include <QWidget>

namespace lumarc {

class TokenLabel;

class PageHeader : public QWidget {
 public:
  PageHeader(const QString& eyebrow, const QString& title, const QString& detail, QWidget* parent = nullptr);

  void setTexts(const QString& eyebrow, const QString& title, const QString& detail);

  const TokenLabel& eyebrowLabel() const noexcept { return *eyebrow_; }
  const TokenLabel& titleLabel() const noexcept { return *title_; }
  const TokenLabel& detailLabel() const noexcept { return *detail_; }

 private:
  TokenLabel* eyebrow_;
  TokenLabel* title_;
  TokenLabel* detail_;
};

}  // namespace lumarc
