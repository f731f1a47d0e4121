/*
 * Turns named SVG resources into pixmaps of one colour. A symbol is obtained by name, which fails
 * with an exception if no drawing exists; painting it then asks for a pixmap, which is rendered on
 * the first request and kept in Qt's pixmap cache.
 */
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>
#include <mutex>

// The resources of a static library are registered only when asked for by name, outside any namespace.
static void registerSymbolResources() {
  Q_INIT_RESOURCE(LumarcAppViews);
}

namespace lumarc {

namespace {

QString resourcePath(const QString& name) {
  return QStringLiteral(":/App/icons/") + name + QStringLiteral(".svg");
}

}  // namespace

SymbolNotFoundError::SymbolNotFoundError(const QString& name)
    : LumarcCodedError("SYMBOL_NOT_FOUND", "no image for the symbol \"" + name.toStdString() + "\"") {}

Symbol Symbol::named(const QString& name) {
  static std::once_flag registered;
  // Registration must come before the existence check below, which would otherwise not find the
  // icons; the flag makes it happen once, even with several threads.
  std::call_once(registered, registerSymbolResources);
  // A name that could leave the icon folder is no symbol name.
  if (name.isEmpty() || name.contains(u'/') || !QFile::exists(resourcePath(name))) {
    throw SymbolNotFoundError(name);
  }
  return Symbol(name);
}

QPixmap Symbol::pixmap(QSize size, const QColor& color, qreal devicePixelRatio) const {
  // Rounded up to whole device pixels: 15 at a ratio of 1.25 is 18.75, so 19.
  const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                     static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
  const QString key = QStringLiteral("lumarc.symbol:%1:%2x%3:%4")
                          .arg(name_)
                          .arg(pixels.width())
                          .arg(pixels.height())
                          .arg(color.rgba(), 8, 16, QLatin1Char('0'));
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;

  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and stray alpha would be coloured in below.
  image.fill(Qt::transparent);
  {
    // The painter must end before the image is moved from, hence the inner scope.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(resourcePath(name_));
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // The drawing's shape, in the caller's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the fill by the alpha already there, so a half-covered edge pixel gets the
    // colour at half strength.
    painter.fillRect(image.rect(), color);
  }
  QPixmap rendered = QPixmap::fromImage(std::move(image));
  rendered.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(key, rendered);
  return rendered;
}

void Symbol::paint(QPainter& painter, const QRectF& box, const QColor& color) const {
  const qreal side = std::min(box.width(), box.height());
  if (side <= 0) return;
  // The largest square centred in the box: a box 20 by 12 gives side 12, starting 4 from the left.
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  const int extent = static_cast<int>(std::ceil(side));
  const QPixmap image = pixmap(QSize(extent, extent), color, painter.device()->devicePixelRatioF());
  // The source rectangle counts device pixels: extent 13 at ratio 2 is 26 across, drawn into the
  // exact, possibly fractional square.
  painter.drawPixmap(square, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

}  // namespace lumarc
