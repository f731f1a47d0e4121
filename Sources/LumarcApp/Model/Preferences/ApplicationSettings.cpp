#include "LumarcApp/Model/Preferences/ApplicationSettings.hpp"

namespace lumarc {

std::unique_ptr<QSettings> openApplicationSettings() {
  // INI on every platform, so the file's place and form never depend on the platform's native store.
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lumarc"),
                                     QStringLiteral("Lumarc"));
}

}  // namespace lumarc
