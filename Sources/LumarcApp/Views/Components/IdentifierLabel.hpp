#pragma once

// An identifier (a hash, a commit, a source or skill id) on one line. Offered less width than it needs, it
// is cut in the middle, so that both its start and its end stay readable, and its tooltip holds it whole.
// Cut or not, it can be copied whole: Ctrl+C or the context menu's "拷贝全部" puts the identifier as given on
// the clipboard (a selection of the shown text is copied as it stands only while nothing is cut).
// It asks for the width of the whole identifier and accepts any width down to an ellipsis.

#include "LumarcApp/Views/Components/OneLineLabel.hpp"

namespace lumarc {

class IdentifierLabel : public OneLineLabel {
  Q_OBJECT

 public:
  IdentifierLabel(const QString& identifier, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);
  // `cut` Qt::ElideLeft: a path that loses whole leading folders first, keeping the last ones.
  IdentifierLabel(const QString& identifier, const QFont& font, AdaptiveColor color, Qt::TextElideMode cut,
                  QWidget* parent = nullptr);

  // The identifier as given, also where only its start is shown.
  const QString& identifier() const noexcept { return whole_.isEmpty() ? fullText() : whole_; }
  void setIdentifier(const QString& identifier) {
    whole_.clear();
    setFullText(identifier);
  }
  // A long identifier (a commit, a fingerprint, an operation's) that a person recognises by its start: the
  // first `digits` characters are shown, the whole is in the tooltip and is what a copy takes.
  void setShortenedIdentifier(const QString& identifier, qsizetype digits);
  // What Ctrl+C copies: the selection while the identifier is shown whole, otherwise the whole identifier.
  QString copiedText() const;
  // An identifier the label stands for without showing it (a library skill's id beside its source's address):
  // the context menu then offers "拷贝技能标识", which copies it.
  void setCopiedIdentifier(const QString& identifier) { copiedIdentifier_ = identifier; }
  const QString& copiedIdentifier() const noexcept { return copiedIdentifier_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QString toolTipFor(const QString& shown) const override;

 private:
  QString copiedIdentifier_;
  QString whole_;
};

}  // namespace lumarc
