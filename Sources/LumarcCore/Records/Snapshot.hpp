#pragma once

// AppSnapshot: the built-in content the service facade and the application model start from: the skill
// catalog, the source list, the built-in presets and rule-fragment templates, and the upstream-collection
// snapshot. Loading reads files only, never writes, never fails and reports nothing: each document is taken
// from the repository root when one is given and the file there can be read and decoded, else from the
// core's resources, else it becomes an empty default (or, for a preset or template, is left out). The
// upstream-collection snapshot is always read from the resources.
//
//   document        in the repository root         among the resources
//   catalog         registry/catalog.json          catalog.json
//   source list     registry/sources.json          sources.json
//   kelm            -                              kelm.json
//   preset <id>     presets/<id>.json              presets/<id>.json
//   template <id>   templates/agents/<id>.md       templates/agents/<id>.md
//
// Snapshots are values: the replacing operations return new snapshots.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/Kelm.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class LumarcRuntimePaths;

// A built-in template: identifier, title and purpose are fixed; only the body comes from a file.
struct BuiltInTemplate {
  std::string_view id;
  std::string_view title;
  std::string_view purpose;
};

inline constexpr std::array<std::string_view, 3> kBuiltInPresetIDs = {"personal-base", "frontend-workbench",
                                                                      "research-first"};
inline constexpr std::array<BuiltInTemplate, 3> kBuiltInTemplates = {{
    {"base-zh", "中文协作", "把协作约定写入项目的规则文件。"},
    {"engineering", "工程质量", "把验证、边界和测试约束固定下来。"},
    {"ui-craft", "界面交付", "提醒 UI 任务先看 DESIGN.md 并保留证据。"},
}};

// The content-hash scheme of catalogs the system makes.
inline constexpr std::string_view kCatalogHashAlgorithm = "sha256:path-content-executable:v1";

// True exactly when the process environment holds LUMARC_REPOSITORY_LIBRARY with the value "1"; read anew on
// every call.
bool usesRepositoryLibrary();

struct AppSnapshot {
  CatalogDocument catalog;
  SourceDocument sources;
  std::vector<PresetRecord> presets;      // built-in presets, in the order of kBuiltInPresetIDs
  std::vector<TemplateRecord> templates;  // built-in fragments, in the order of kBuiltInTemplates
  KelmSnapshot kelm;

  // Loads with the process's core resources (coreResourcesDirectory(), which stops the process when the
  // resources cannot be found at all).
  static AppSnapshot load(const std::optional<Path>& repositoryRoot);
  // Loads with the given resource folder; none means no resource file can be read.
  static AppSnapshot load(const std::optional<Path>& repositoryRoot,
                          const std::optional<Path>& resourcesDirectory);

  // The snapshot the facade starts from: load(repositoryRoot), then withoutBundledSkills() unless
  // usesRepositoryLibrary(); normally the library supplies the skills.
  static AppSnapshot loadDefault(const std::optional<Path>& repositoryRoot);
  static AppSnapshot loadDefault(const LumarcRuntimePaths& paths);  // from paths.repositoryRoot()
  static AppSnapshot loadDefault(const std::optional<Path>& repositoryRoot,
                                 const std::optional<Path>& resourcesDirectory);

  // A copy whose catalog is schema 1, kCatalogHashAlgorithm, no entries, and whose source list is schema 1,
  // captured "" and empty; presets, templates and kelm unchanged.
  AppSnapshot withoutBundledSkills() const;
  AppSnapshot replacingCatalog(CatalogDocument replacement) const;
  AppSnapshot replacingPresets(std::vector<PresetRecord> replacement) const;
  AppSnapshot replacingTemplates(std::vector<TemplateRecord> replacement) const;

  bool operator==(const AppSnapshot&) const = default;
};

}  // namespace lumarc
