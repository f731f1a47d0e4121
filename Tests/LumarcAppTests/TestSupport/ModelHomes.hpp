#pragma once

// A temporary home for one application model: HOME, LUMARC_HOME, CODEX_HOME and CLAUDE_CONFIG_DIR point into
// a fresh folder for the life of the object, the data root is `<home>/.ombrel`, and model() builds an
// AppModel over it with the given start content and a clock that reads `now`.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

class ModelHomes {
 public:
  ModelHomes() {
    std::filesystem::create_directories(home() / ".claude");
    environment.set("HOME", home().string())
        .set("LUMARC_HOME", (home() / ".lumarc").string())
        .set("CODEX_HOME", (home() / ".codex").string())
        .set("CLAUDE_CONFIG_DIR", (home() / ".claude").string());
  }

  std::filesystem::path home() const { return temp / "home"; }
  std::filesystem::path dataRoot() const { return home() / ".ombrel"; }
  // Claude Code's user file: in CLAUDE_CONFIG_DIR, which is set.
  std::filesystem::path claudeUserFile() const { return home() / ".claude" / ".claude.json"; }
  LumarcRuntimePaths paths() const { return LumarcRuntimePaths(dataRoot()); }

  // `files`: what the model's file transactions change the disk through.
  std::unique_ptr<AppModel> model(std::optional<AppSnapshot> snapshot = AppSnapshot{},
                                  FileManager files = FileManager()) const {
    return std::make_unique<AppModel>(std::move(snapshot), paths(), std::nullopt,
                                      [now = now] { return *now; }, std::move(files));
  }

  TemporaryDirectory temp;
  ScopedEnvironment environment;
  std::shared_ptr<Date> now = std::make_shared<Date>(std::chrono::sys_days(std::chrono::March / 1 / 2026));
};

// A library entry with the given identifier and slug; the other texts are derived from them.
inline SkillEntry skillEntry(const std::string& id, const std::string& slug,
                             const std::string& description = "") {
  SkillEntry entry;
  entry.id = id;
  entry.slug = slug;
  entry.declaredName = slug;
  entry.description = description;
  entry.path = "skills/" + slug;
  entry.contentHash = std::string(64, '0');
  return entry;
}

// A start snapshot whose catalog holds `entries` and nothing else.
inline AppSnapshot snapshotWith(std::vector<SkillEntry> entries, std::vector<TemplateRecord> templates = {}) {
  AppSnapshot snapshot;
  snapshot.catalog.entries = std::move(entries);
  snapshot.templates = std::move(templates);
  return snapshot;
}

}  // namespace lumarc::testing
