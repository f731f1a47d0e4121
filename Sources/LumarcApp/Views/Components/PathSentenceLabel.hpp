#pragma once

// A sentence that names files by their paths, wrapped in a column narrower than a path: each path is cut in
// its folders to the column's width (PathCut), so that it takes one line and still ends in the file's name
// and its folder, while the rest of the sentence wraps as words do. The tooltip holds every path whole, and
// the accessible name the sentence as given.

#include <QString>
#include <vector>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class PathSentenceLabel : public TokenLabel {
  Q_OBJECT

 public:
  PathSentenceLabel(const QString& sentence, std::vector<QString> paths, const QFont& font, AdaptiveColor color,
                    QWidget* parent = nullptr);

  const QString& sentence() const noexcept { return sentence_; }
  // The sentence as drawn at `width`.
  QString shownText(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fit();

  QString sentence_;
  std::vector<QString> paths_;
};

}  // namespace lumarc
