#pragma once

// Where the system keeps its own state: the data root (~/.ombrel) with the folders every store derives from
// it, and optionally a development checkout of the repository (a folder holding registry/catalog.json) from
// which built-in documents can be read instead of the core's resources. Detected once at start-up, passed by
// value everywhere, never changed while the process runs.
//
// Detection (`detect`) never fails. The repository root is searched upward (at most 12 folders) from
// LUMARC_REPOSITORY_ROOT when set and not empty, then from the folder holding the executable. The current
// directory is deliberately never searched: an untrusted checkout the user happens to start the program in
// must not replace the built-in presets and rule templates. `detect` also resolves the data root's symbolic
// links once, so a data root reached through a link works with the stores that refuse links on their way.
//
// `migrateLegacyState` moves an older installation's state into a data root that does not exist yet, through
// a hidden temporary sibling: either the data root appears complete or not at all, and the legacy folder is
// never changed. Afterwards (and whenever there was nothing to move) the data root exists; a data root it
// creates is private to the user (mode 0700). Failures are PlatformError, passed on unchanged.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace lumarc {

class FileManager;

class LumarcRuntimePaths {
 public:
  using Path = std::filesystem::path;
  using Environment = std::map<std::string, std::string>;

  // Stores the data root standardised (links kept) and the repository root, when given, with links resolved.
  explicit LumarcRuntimePaths(const Path& applicationSupportRoot,
                              const std::optional<Path>& repositoryRoot = std::nullopt);

  // `currentDirectoryURL` is accepted for the callers' sake and not searched (see above). A repository root
  // environment value is taken as a folder; the executable's search starts at the folder holding it (unless
  // the path ends with "/").
  static LumarcRuntimePaths detect(const Environment& environment, const std::optional<Path>& executableURL,
                                   const Path& currentDirectoryURL, const Path& applicationSupportRoot);

  // The current user's home folder: $HOME when set and not empty, else the password database's entry.
  static Path homeDirectory();
  // The standard data root: the home folder followed by ".ombrel".
  static Path standardApplicationSupportRoot();

  const Path& applicationSupportRoot() const noexcept { return applicationSupportRoot_; }
  const std::optional<Path>& repositoryRoot() const noexcept { return repositoryRoot_; }

  // Derived folders, computed on every call (nothing is created).
  Path libraryRoot() const { return applicationSupportRoot_ / "skills"; }
  Path plansRoot() const { return applicationSupportRoot_ / "plans"; }
  Path operationsRoot() const { return applicationSupportRoot_ / "operations"; }
  Path versionsRoot() const { return applicationSupportRoot_ / "versions"; }
  Path stagingRoot() const { return applicationSupportRoot_ / "staging"; }
  Path previewsRoot() const { return applicationSupportRoot_ / "cache" / "sources"; }
  // Where the installed-skill scan copies the skills the hosts already held, one folder per import.
  Path localImportsRoot() const { return applicationSupportRoot_ / "sources" / "local-imports"; }
  // <repository root>/registry/catalog.json, absent without a repository root.
  std::optional<Path> repositoryCatalogURL() const;

  // The one-time move of an older installation's state. The source is `from`, or without it the legacy folder
  // "~/Library/Application Support/Lumarc" (macOS only; elsewhere there is no default source and only an
  // explicit `from` migrates); without `from` only the standard data root is migrated into. Nothing happens
  // when anything exists at the data root or no folder exists at the source. The copy of the source gets
  // "skill-library" renamed to "skills" and "previews" to "cache/sources", loses "plans", and is moved to the
  // data root. Throws PlatformError (copy, folder creation or a move failing, e.g. when the copy holds both
  // "previews" and "cache/sources"); then no data root and no temporary copy are left.
  void migrateLegacyState(const std::optional<Path>& from, const FileManager& fileManager) const;
  void migrateLegacyState(const std::optional<Path>& from = std::nullopt) const;

  bool operator==(const LumarcRuntimePaths&) const = default;

 private:
  Path applicationSupportRoot_;
  std::optional<Path> repositoryRoot_;
};

}  // namespace lumarc
