#pragma once

// A labelled identifier, laid out like a KeyValueLine beside it (the key in AppFont::secondary and the
// secondary colour in a column 88 wide unless set otherwise, the value 12 further on) but with the value on
// one line as an IdentifierLabel in AppFont::code (AppFont::secondary when not monospaced): cut in the middle when the line is too narrow, whole in
// its tooltip, copied whole.

#include <QString>
#include <QWidget>

namespace lumarc {

class IdentifierLabel;
class TokenLabel;

class IdentifierLine : public QWidget {
  Q_OBJECT

 public:
  IdentifierLine(const QString& key, const QString& identifier, bool monospaced = true, QWidget* parent = nullptr);

  void setKeyWidth(int width);
  void setTexts(const QString& key, const QString& identifier);
  const TokenLabel& keyLabel() const noexcept { return *key_; }
  IdentifierLabel& valueLabel() const noexcept { return *value_; }

 private:
  TokenLabel* key_;
  IdentifierLabel* value_;
};

}  // namespace lumarc
