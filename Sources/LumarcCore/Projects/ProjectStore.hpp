#pragma once

// The project registry: the local project folders the user added, in `<data root>/projects.json`. Each
// registration gives a folder a stable identifier (the key of its draft), a display name, the canonical path of
// the folder (the key of its state folder) and the hosts it was registered for.
//
// A folder is one project however it is named: registering it again, also through a symbolic link, a path
// with "." or ".." or a trailing "/", finds the first registration whose canonical path is canonically equal
// (NFC) and renews it (lastObservedAt, hosts united; name ignored) instead of adding a second one. The
// canonical path is the folder's physical path: every symbolic link resolved as the kernel walks the path (so
// "link/.." is the parent of the link's target, not the folder holding the link), no "." or "..", no
// trailing "/".
//
// The document: {"projects": [...], "schemaVersion": 1}, pretty-printed, keys sorted, "/" unescaped, no final
// line feed, registrations in the order they were made, dates as whole-second ISO 8601 UTC. It is replaced
// atomically and never rewritten when it cannot be read. The schema version read is written back unchanged.
//
// Every operation reads the whole document and keeps nothing. The changing operations (register, unregister,
// refresh) hold the data-root lock (DataRootLock) from their read to their write, so two of them never lose
// each other's change; do not call them while holding that lock.
//
// Errors: LumarcStoreError (codes below); creating the data root and writing the file fail with PlatformError,
// passed on unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class LumarcStoreError : public LumarcCodedError {
 public:
  enum class Case {
    projectPathMissing,       // "PROJECT_PATH_MISSING"        "项目路径不存在：" + path
    projectPathNotDirectory,  // "PROJECT_PATH_NOT_DIRECTORY"  "项目路径不是目录：" + path
    projectNotFound,          // "PROJECT_NOT_FOUND"           "未登记项目：" + identifier
    duplicateProject,         // "PROJECT_ALREADY_REGISTERED"  "项目已经登记：" + text (raised by no operation)
    corruptRegistry,          // "PROJECT_REGISTRY_CORRUPT"    "项目登记文件无法读取：" + registry path
    invalidProjectName,       // "PROJECT_NAME_INVALID"        fixed message, no payload
  };

  static LumarcStoreError projectPathMissing(std::string path);
  static LumarcStoreError projectPathNotDirectory(std::string path);
  static LumarcStoreError projectNotFound(std::string identifier);
  static LumarcStoreError duplicateProject(std::string text);
  static LumarcStoreError corruptRegistry(std::string path);
  static LumarcStoreError invalidProjectName();

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const LumarcStoreError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  LumarcStoreError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

struct ProjectRegistration {
  Uuid id;
  std::string name;           // trimmed, not empty, without "/" or "\"
  std::string canonicalPath;  // absolute, links resolved, standardised
  Date createdAt{};
  Date lastObservedAt{};
  std::vector<std::string> agents;  // normalised; not checked against the known hosts

  bool operator==(const ProjectRegistration&) const = default;
};

// All six keys required when decoding; unknown keys ignored.
void to_json(Json& json, const ProjectRegistration& registration);
void from_json(const Json& json, ProjectRegistration& registration);

struct ProjectRegistryDocument {
  std::int64_t schemaVersion = 1;
  std::vector<ProjectRegistration> projects;

  bool operator==(const ProjectRegistryDocument&) const = default;
};

void to_json(Json& json, const ProjectRegistryDocument& document);
void from_json(const Json& json, ProjectRegistryDocument& document);

class ProjectStore {
 public:
  static constexpr std::string_view registryFileName = "projects.json";

  explicit ProjectStore(Path rootURL, FileManager fileManager = FileManager(), Clock clock = systemNow);

  // The system's default data root, ~/.ombrel (the home as LumarcRuntimePaths finds it).
  static Path defaultRootURL();

  const Path& rootURL() const noexcept { return rootURL_; }
  Path registryURL() const { return rootURL_ / registryFileName; }

  // Every registration: by name, case-insensitively (lower-cased forms compared by text::compare), ties by the
  // identifier's upper-case text. Stable.
  std::vector<ProjectRegistration> list() const;
  // The first registration with that identifier; projectNotFound otherwise.
  ProjectRegistration project(const Uuid& id) const;
  // register(path:name:agents:) ("register" is a C++ keyword). Registers the folder, or renews its existing
  // registration. Without a name the folder's own name is used;
  // an explicitly empty name is refused like a name of blanks. Throws the canonicalisation errors,
  // corruptRegistry, invalidProjectName (new folders only) or the platform's errors of saving.
  ProjectRegistration registerProject(const Path& path, const std::optional<std::string>& name,
                                      const std::vector<std::string>& agents) const;
  // Removes every registration with that identifier (projectNotFound when there is none, nothing written).
  void unregister(const Uuid& id) const;
  // Renews lastObservedAt when the stored folder still canonicalises to the stored path; projectPathMissing
  // (stored path) when it now resolves elsewhere. The stored path is never rewritten.
  ProjectRegistration refresh(const Uuid& id) const;

  // The folder's canonical URL (see above). projectPathMissing / projectPathNotDirectory carry the path made
  // absolute and lexically standardised. Reads no document.
  Path canonicalProjectURL(const Path& path) const;

  // Trimmed, empties dropped, duplicates removed, sorted.
  static std::vector<std::string> normalizedAgents(const std::vector<std::string>& agents);

 private:
  ProjectRegistryDocument load() const;
  void save(const ProjectRegistryDocument& document) const;

  Path rootURL_;
  FileManager fileManager_;
  Clock clock_;
};

}  // namespace lumarc
