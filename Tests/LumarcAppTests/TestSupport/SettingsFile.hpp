#pragma once

// A settings file of the application's form (INI) in a temporary folder, for models that keep choices in
// QSettings: open() gives a new QSettings over it, text() its bytes as stored.

#include <QSettings>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

class SettingsFile {
 public:
  SettingsFile() = default;
  // A file that already holds `content`.
  explicit SettingsFile(const std::string& content) { std::ofstream(path(), std::ios::binary) << content; }

  std::filesystem::path path() const { return folder_ / "Lumarc.ini"; }
  std::unique_ptr<QSettings> open() const {
    return std::make_unique<QSettings>(QString::fromStdString(path().string()), QSettings::IniFormat);
  }
  // The stored bytes; empty when the file does not exist.
  std::string text() const {
    std::ifstream stream(path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
  }
  bool exists() const { return std::filesystem::exists(path()); }

 private:
  TemporaryDirectory folder_;
};

}  // namespace lumarc::testing
