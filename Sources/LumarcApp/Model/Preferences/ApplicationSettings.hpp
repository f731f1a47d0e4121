#pragma once

// The application's own settings file, where the choices the user makes in the settings page are kept across
// restarts: "$XDG_CONFIG_HOME/Lumarc/Lumarc.ini" (by default "~/.config/Lumarc/Lumarc.ini"), an INI file
// read and written through QSettings. Everything else the program keeps lies in its data root.
//
// Each call opens a new QSettings over the same file; within one process they share what they have read and
// written. The settings object must be used on the thread that opened it.

#include <QSettings>
#include <memory>

namespace lumarc {

std::unique_ptr<QSettings> openApplicationSettings();

}  // namespace lumarc
