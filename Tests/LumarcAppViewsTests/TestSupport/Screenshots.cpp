#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

QStringList saveScreenshots(QWidget& widget, const QString& name, QSize size) {
  const QDir folder(QStringLiteral(LUMARC_SCREENSHOT_DIR));
  folder.mkpath(QStringLiteral("."));
  widget.resize(size);
  widget.show();
  QStringList paths;
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const ScopedAppearance appearance(scheme);
    settleLayouts();
    const QString path = folder.filePath(name + u'-' + QString::fromLatin1(nameOf(scheme)) + QStringLiteral(".png"));
    if (widget.grab().save(path)) paths << path;
  }
  // What is pictured is checked as it is pictured: no text of it cut or overlapping, in either appearance.
  expectTextWholeInBothAppearances(widget, name, {size});
  return paths;
}

}  // namespace lumarc::testing
