#pragma once

// One labelled value: the key in AppFont::secondary and the secondary colour, in a column 88 wide unless set
// otherwise (a longer key wraps inside it, an empty one still takes the width, so the values of consecutive
// lines start at the same place; keyColumnWidth gives a group of lines one column that fits their keys in
// whatever language they are in); 12 further on, the value in the primary colour, selectable. An ordinary value is
// in AppFont::secondary and shows at most 2 lines, the second cut with an ellipsis; a monospaced value is in
// AppFont::code and wraps over as many lines as it needs. Key and value share their first baseline; the rest
// of the width stays empty. Texts are shown as passed (callers translate the key).

#include <QString>
#include <QStringList>
#include <QWidget>

namespace lumarc {

class TokenLabel;

class KeyValueLine : public QWidget {
 public:
  KeyValueLine(const QString& key, const QString& value, bool monospaced = false, QWidget* parent = nullptr);

  void setTexts(const QString& key, const QString& value);
  void setKeyWidth(int width);
  // A key column for lines with these keys: the widest key on one line, at least 88, at most 160 (a longer
  // key wraps).
  static int keyColumnWidth(const QStringList& keys);
  bool isMonospaced() const noexcept { return monospaced_; }
  // An ordinary value the user must read whole (a licence verdict) wraps over as many lines as it needs.
  void setShownWhole(bool whole) {
    whole_ = whole;
    updateGeometry();
  }
  const QString& value() const noexcept { return value_; }

  const TokenLabel& keyLabel() const noexcept { return *key_; }
  const TokenLabel& valueLabel() const noexcept { return *valueLabel_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Placement {
    QRect key;
    QRect value;
    QString shownValue;
  };
  Placement place(int width) const;
  // Places the two labels for the current width; the value shown is the one fitted to that width.
  void arrange();

  bool monospaced_;
  bool whole_ = false;
  int keyWidth_;
  QString value_;
  TokenLabel* key_;
  TokenLabel* valueLabel_;
};

}  // namespace lumarc
