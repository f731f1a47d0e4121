#pragma once

// The folder chooser of the projects page and the preset selection sheet: one existing local folder, folders
// only, with the given title and accept button text; none when the user cancels.

#include <QString>
#include <QWidget>
#include <optional>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

std::optional<Path> askForProjectFolder(QWidget& parent, const QString& title, const QString& acceptText);

}  // namespace lumarc
