#pragma once

// Buttons and menus read "&" in their text as the mark of a keyboard mnemonic. A translated text holds no
// mnemonics of its own, so every "&" in it is doubled to be shown as it stands ("Skills & Rules").

#include <QString>

namespace lumarc {

inline QString buttonText(QString text) {
  return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace lumarc
