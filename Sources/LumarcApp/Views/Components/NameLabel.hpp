#pragma once

// A name (a project's, a server's, a source folder's) as a person reads it, laid out by nameLines: whole
// wherever it fits, wrapped only at spaces, a word wider than the label cut in the middle, and the tooltip
// then holding the name whole. It asks for the width of the name on one line and accepts any width down to a
// few letters.

#include <QStringList>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class NameLabel : public TokenLabel {
  Q_OBJECT

 public:
  NameLabel(const QString& name, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  const QString& name() const noexcept { return name_; }
  void setName(const QString& name);
  // Some word of the name is shown cut at the current width.
  bool isCut() const;
  // The width of the name's widest word: offered that, nothing of it is cut.
  int widestWord() const;
  // The width of the name on one line.
  int wholeWidth() const;

  // The lines the name takes at `width`: broken at spaces only, a word too wide cut in the middle.
  QStringList linesAt(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showAt(int width);
  int extraWidth() const;

  QString name_;
};

}  // namespace lumarc
