#pragma once

// The window's symbol images, by the names the pages use ("magnifyingglass", "chevron.down"): one SVG line
// drawing each in the application's resources (":/App/icons/<name>.svg"), drawn in one colour that the
// caller picks, so a symbol follows the appearance like text does.
//
// A name without an image is a programming fault that must not pass unnoticed: Symbol::named throws
// SymbolNotFoundError for it. Views look their symbols up when they are built, never while painting, so the
// fault shows where the view is made.
//
// Rendered images are kept in Qt's pixmap cache by name, size, colour and pixel ratio.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

#include "LumarcCore/Records/LumarcCodedError.hpp"

class QPainter;

namespace lumarc {

class SymbolNotFoundError : public LumarcCodedError {
 public:
  explicit SymbolNotFoundError(const QString& name);
};

class Symbol {
 public:
  static Symbol named(const QString& name);

  const QString& name() const noexcept { return name_; }

  // The image at `size` device-independent pixels, filled with `color`.
  QPixmap pixmap(QSize size, const QColor& color, qreal devicePixelRatio) const;
  // Draws the image into the square of side min(width, height) centred in `box`.
  void paint(QPainter& painter, const QRectF& box, const QColor& color) const;

  bool operator==(const Symbol&) const = default;

 private:
  explicit Symbol(QString name) : name_(std::move(name)) {}

  QString name_;
};

}  // namespace lumarc
