#pragma once

// A short coloured state word: the text on one line in AppFont::metadata made semibold, in the tone's colour,
// on the same colour at 10 % opacity filling a rounded rectangle (radius 6), padded 8 left and right and 4
// top and bottom. Offered less width than it wants, it cuts the text with an ellipsis, at the end unless told
// otherwise (a badge that names a path keeps both ends); the tooltip always holds the whole text. The text is
// shown as passed (callers translate it).

#include <QString>
#include <QWidget>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

class QPainter;

namespace lumarc {

// The badge's look for rows that are not widgets (the items of an item view): the size `text` asks for, and
// the badge drawn into `rect`, its text cut with an ellipsis only when `rect` is narrower than that size.
QSize statusBadgeSize(const QString& text);
void paintStatusBadge(QPainter& painter, const QRect& rect, const QString& text, BadgeTone tone, ColorScheme scheme,
                      Qt::TextElideMode elide = Qt::ElideRight);

class StatusBadge : public QWidget {
  Q_OBJECT

 public:
  StatusBadge(const QString& text, BadgeTone tone, QWidget* parent = nullptr);
  // A badge that keeps its whole text in a row: what is beside it wraps or elides instead.
  static StatusBadge* fixed(const QString& text, BadgeTone tone, QWidget* parent);

  const QString& text() const noexcept { return text_; }
  BadgeTone tone() const noexcept { return tone_; }
  void setText(const QString& text);
  void setTone(BadgeTone tone);
  // Where the text is cut when the badge is given less width than it asks for.
  void setElideMode(Qt::TextElideMode mode);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  BadgeTone tone_;
  Qt::TextElideMode elide_ = Qt::ElideRight;
};

}  // namespace lumarc
