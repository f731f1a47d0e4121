/*
 * Keeps the list of registered project folders in one JSON file and reports failures as coded
 * errors. Each operation loads the whole document; a changing one edits its copy in memory and
 * saves it whole, holding the data-root lock from before the load until it returns. Folder paths
 * pass through canonicalProjectURL before they are compared or stored, which is how different
 * spellings of one folder meet in one registration. The store object itself holds just the root,
 * the file manager and the clock, so its methods are const and later calls see what others have
 * written.
 */
#include "LumarcCore/Projects/ProjectStore.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/ProjectIdentifierList.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// This switch and the one in codeOf have no default, so a compiler with switch warnings can point
// out a Case added without its text. The return after the switch serves only values outside the
// enum.
std::string messageOf(LumarcStoreError::Case kind, const std::optional<std::string>& payload) {
  switch (kind) {
    case LumarcStoreError::Case::projectPathMissing: return "项目路径不存在：" + payload.value_or("");
    case LumarcStoreError::Case::projectPathNotDirectory: return "项目路径不是目录：" + payload.value_or("");
    case LumarcStoreError::Case::projectNotFound: return "未登记项目：" + payload.value_or("");
    case LumarcStoreError::Case::duplicateProject: return "项目已经登记：" + payload.value_or("");
    case LumarcStoreError::Case::corruptRegistry: return "项目登记文件无法读取：" + payload.value_or("");
    case LumarcStoreError::Case::invalidProjectName: return "项目名称不能为空，且不能包含路径分隔符。";
  }
  return {};
}

// The path as the kernel will walk it: absolute, with any trailing "/" dropped ("file/" must read as the file,
// not fail as a missing folder), but with "." and ".." left for the kernel to resolve after the links.
Path physicalPath(const Path& path) {
  // In the working folder "/work", "docs/../x/" becomes "/work/docs/../x", and an empty path
  // becomes "/work/" and then "/work". The size test in the loop keeps "/" itself from being
  // stripped to nothing.
  std::string text = path.string();
  if (text.empty() || text.front() != '/') text = (std::filesystem::current_path() / path).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Path(text);
}

// Only a data root that already exists is locked: an operation that finds no registry writes nothing and
// must not create the data root as a side effect.
std::optional<DataRootLock> lockIfRootExists(const Path& root, const FileManager& fileManager) {
  // A root reached through a symbolic link counts as existing and is locked too. Without a root,
  // load returns an empty document and the caller ends in projectNotFound before any save, so
  // going on unlocked changes nothing.
  if (!fileManager.isDirectoryFollowingLinks(root)) return std::nullopt;
  return std::optional<DataRootLock>(std::in_place, root);
}

}  // namespace

// The base class is initialised first, so the message is built from payload before the last
// initialiser moves it away.
LumarcStoreError::LumarcStoreError(Case kind, std::optional<std::string> payload)
    : LumarcCodedError(std::string(codeOf(kind)), messageOf(kind, payload)),
      kind_(kind),
      payload_(std::move(payload)) {}

LumarcStoreError LumarcStoreError::projectPathMissing(std::string path) {
  return {Case::projectPathMissing, std::move(path)};
}
LumarcStoreError LumarcStoreError::projectPathNotDirectory(std::string path) {
  return {Case::projectPathNotDirectory, std::move(path)};
}
LumarcStoreError LumarcStoreError::projectNotFound(std::string identifier) {
  return {Case::projectNotFound, std::move(identifier)};
}
LumarcStoreError LumarcStoreError::duplicateProject(std::string text) {
  return {Case::duplicateProject, std::move(text)};
}
LumarcStoreError LumarcStoreError::corruptRegistry(std::string path) {
  return {Case::corruptRegistry, std::move(path)};
}
LumarcStoreError LumarcStoreError::invalidProjectName() { return {Case::invalidProjectName, std::nullopt}; }

std::string_view LumarcStoreError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::projectPathMissing: return "PROJECT_PATH_MISSING";
    case Case::projectPathNotDirectory: return "PROJECT_PATH_NOT_DIRECTORY";
    case Case::projectNotFound: return "PROJECT_NOT_FOUND";
    case Case::duplicateProject: return "PROJECT_ALREADY_REGISTERED";
    case Case::corruptRegistry: return "PROJECT_REGISTRY_CORRUPT";
    case Case::invalidProjectName: return "PROJECT_NAME_INVALID";
  }
  return "";
}

// save reaches this through Json(document), and load reaches from_json through get. The two must
// use the same keys, since a key that is written but not read back would be lost at the next save.
void to_json(Json& json, const ProjectRegistration& registration) {
  json = Json::object();
  json["id"] = json::encode(registration.id);
  json["name"] = registration.name;
  json["canonicalPath"] = registration.canonicalPath;
  json["createdAt"] = json::encode(registration.createdAt);
  json["lastObservedAt"] = json::encode(registration.lastObservedAt);
  json["agents"] = registration.agents;
}

void from_json(const Json& json, ProjectRegistration& registration) {
  json::requireObject(json);
  registration.id = json::field<Uuid>(json, "id");
  registration.name = json::field<std::string>(json, "name");
  registration.canonicalPath = json::field<std::string>(json, "canonicalPath");
  registration.createdAt = json::field<Date>(json, "createdAt");
  registration.lastObservedAt = json::field<Date>(json, "lastObservedAt");
  registration.agents = json::field<std::vector<std::string>>(json, "agents");
}

void to_json(Json& json, const ProjectRegistryDocument& document) {
  json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["projects"] = json::encode(document.projects);
}

// A mismatch anywhere fails the whole document: load turns the exception into corruptRegistry, so
// one bad registration is never silently dropped and then lost by a later save.
void from_json(const Json& json, ProjectRegistryDocument& document) {
  json::requireObject(json);
  document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  document.projects = json::field<std::vector<ProjectRegistration>>(json, "projects");
}

ProjectStore::ProjectStore(Path rootURL, FileManager fileManager, Clock clock)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)), clock_(std::move(clock)) {}

Path ProjectStore::defaultRootURL() { return LumarcRuntimePaths::standardApplicationSupportRoot(); }

std::vector<std::string> ProjectStore::normalizedAgents(const std::vector<std::string>& agents) {
  return normalizedIdentifierList(agents);
}

Path ProjectStore::canonicalProjectURL(const Path& path) const {
  const std::string standardized = FileManager::standardize(path).string();
  const Path physical = physicalPath(path);
  // The test runs on the physical path while the errors show the standardised one. Removing ".."
  // as text first could test another folder: with "link" pointing to "/data/x", "link/.." is
  // "/data" to the kernel, but as text it is the folder that holds the link.
  const FileInfo info = fileManager_.statInfo(physical);
  if (info.type == FileType::missing) throw LumarcStoreError::projectPathMissing(standardized);
  if (info.type != FileType::directory) throw LumarcStoreError::projectPathNotDirectory(standardized);
  return FileManager::resolve(physical);
}

ProjectRegistryDocument ProjectStore::load() const {
  const Path file = registryURL();
  // Only a missing registry counts as an empty one. Any failure to read or decode an existing file
  // throws instead, which stops the changing operations before they could save an empty list over
  // it.
  if (fileManager_.statInfo(file).type == FileType::missing) return ProjectRegistryDocument{};
  try {
    return json::parse(fileManager_.readFile(file)).get<ProjectRegistryDocument>();
  } catch (const std::exception&) {
    throw LumarcStoreError::corruptRegistry(file.string());
  }
}

void ProjectStore::save(const ProjectRegistryDocument& document) const {
  createFoldersInDataRoot(fileManager_, rootURL_, rootURL_);
  fileManager_.writeAtomically(registryURL(), json::writePrettySorted(Json(document), false));
}

// Takes no lock, and neither does project(id): the registry is replaced atomically, so a reader
// gets the old or the new document, not a mixture.
std::vector<ProjectRegistration> ProjectStore::list() const {
  std::vector<ProjectRegistration> projects = load().projects;
  struct Keyed {
    std::string name;
    std::string id;
    ProjectRegistration registration;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(projects.size());
  for (ProjectRegistration& registration : projects) {
    // Braced initialisers are evaluated from left to right, so the name and identifier are read
    // before the registration is moved out. Both sort keys are made once per registration instead
    // of at each comparison.
    keyed.push_back({text::lowercased(registration.name), registration.id.string(), std::move(registration)});
  }
  // "Alpha" and "alpha" have the same lower-case key and are then ordered by identifier, so their
  // order does not depend on which was registered first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int byName = text::compare(a.name, b.name);
    if (byName != 0) return byName < 0;
    return a.id < b.id;
  });
  std::vector<ProjectRegistration> sorted;
  sorted.reserve(keyed.size());
  for (Keyed& entry : keyed) sorted.push_back(std::move(entry.registration));
  return sorted;
}

ProjectRegistration ProjectStore::project(const Uuid& id) const {
  const ProjectRegistryDocument document = load();
  for (const ProjectRegistration& registration : document.projects) {
    if (registration.id == id) return registration;
  }
  throw LumarcStoreError::projectNotFound(id.string());
}

ProjectRegistration ProjectStore::registerProject(const Path& path, const std::optional<std::string>& name,
                                                  const std::vector<std::string>& agents) const {
  // Resolved before the lock is taken, because taking the lock may create the data root: a missing
  // path or a plain file is refused without that side effect.
  const std::string canonicalPath = canonicalProjectURL(path).string();
  // The lock creates the data root (private to the user) when it is missing; the registry is written anyway.
  const DataRootLock lock(rootURL_);
  ProjectRegistryDocument document = load();
  for (ProjectRegistration& registration : document.projects) {
    // Compares Unicode text, not bytes, so a folder name with "é" stored as one code point matches
    // the same name spelled as "e" plus a combining accent.
    if (!text::canonicallyEqual(registration.canonicalPath, canonicalPath)) continue;
    registration.lastObservedAt = clock_();
    // Hosts are only ever added here: registering with an empty list keeps those already recorded,
    // and normalizedAgents removes the duplicates the union may bring.
    std::vector<std::string> united = registration.agents;
    united.insert(united.end(), agents.begin(), agents.end());
    registration.agents = normalizedAgents(united);
    const ProjectRegistration updated = registration;
    save(document);
    return updated;
  }

  const std::string derived = name ? *name : Path(canonicalPath).filename().string();
  const std::string trimmed = text::trimWhitespaceAndNewlines(derived);
  // Checked after trimming, so a name of blanks is refused as empty. Registering "/" without a
  // name is refused as well, since the root folder has no file name to derive one from.
  if (trimmed.empty() || trimmed.find('/') != std::string::npos || trimmed.find('\\') != std::string::npos) {
    throw LumarcStoreError::invalidProjectName();
  }
  // Read once, so a new registration starts with equal createdAt and lastObservedAt.
  const Date now = clock_();
  ProjectRegistration registration{Uuid::random(), trimmed, canonicalPath, now, now, normalizedAgents(agents)};
  document.projects.push_back(registration);
  save(document);
  return registration;
}

void ProjectStore::unregister(const Uuid& id) const {
  const std::optional<DataRootLock> lock = lockIfRootExists(rootURL_, fileManager_);
  ProjectRegistryDocument document = load();
  const auto removed = std::remove_if(document.projects.begin(), document.projects.end(),
                                      [&](const ProjectRegistration& registration) { return registration.id == id; });
  // remove_if moves the kept registrations forward in their order and returns the new end; when
  // that equals the old end nothing matched, and the throw comes before the save.
  if (removed == document.projects.end()) throw LumarcStoreError::projectNotFound(id.string());
  document.projects.erase(removed, document.projects.end());
  save(document);
}

ProjectRegistration ProjectStore::refresh(const Uuid& id) const {
  const std::optional<DataRootLock> lock = lockIfRootExists(rootURL_, fileManager_);
  ProjectRegistryDocument document = load();
  for (ProjectRegistration& registration : document.projects) {
    if (registration.id != id) continue;
    const std::string canonicalPath = canonicalProjectURL(Path(registration.canonicalPath)).string();
    // If the stored "/a/p" has become a link to "/b/p", it now resolves to "/b/p" and is refused.
    // The throw precedes both the new date and the save, so the registration stays as it was.
    if (!text::canonicallyEqual(canonicalPath, registration.canonicalPath)) {
      throw LumarcStoreError::projectPathMissing(registration.canonicalPath);
    }
    registration.lastObservedAt = clock_();
    const ProjectRegistration updated = registration;
    save(document);
    return updated;
  }
  throw LumarcStoreError::projectNotFound(id.string());
}

}  // namespace lumarc
