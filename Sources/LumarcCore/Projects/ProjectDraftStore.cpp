/*
 * Keeps the drafts of all projects in one JSON document under a data root and finds them by
 * project identifier. A change takes the data-root lock, reads the whole document, edits it in
 * memory and hands it to write, which replaces the file. Plain loading takes no lock and writes
 * nothing. No document is cached between calls, so what an operation works on is what the disk
 * held when it read.
 */
#include "LumarcCore/Projects/ProjectDraftStore.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/ProjectIdentifierList.hpp"

namespace lumarc {

void to_json(Json& json, const ProjectDraft& draft) {
  json = Json::object();
  json["projectID"] = json::encode(draft.projectID);
  json["skillIDs"] = draft.skillIDs;
  json["instructionIDs"] = draft.instructionIDs;
  json["agents"] = draft.agents;
  json["plugins"] = json::encode(draft.plugins);
  json["mcpServers"] = json::encode(draft.mcpServers);
  json["updatedAt"] = json::encode(draft.updatedAt);
}

void from_json(const Json& json, ProjectDraft& draft) {
  json::requireObject(json);
  draft.projectID = json::field<Uuid>(json, "projectID");
  draft.skillIDs = json::field<std::vector<std::string>>(json, "skillIDs");
  draft.instructionIDs = json::field<std::vector<std::string>>(json, "instructionIDs");
  draft.agents = json::field<std::vector<std::string>>(json, "agents");
  draft.plugins = json::fieldOr<std::vector<PresetPluginReference>>(json, "plugins", {});
  draft.mcpServers = json::fieldOr<std::vector<MCPConfigurationDraft>>(json, "mcpServers", {});
  draft.updatedAt = json::field<Date>(json, "updatedAt");
}

// The base class is initialised before path_, so the message copies the path before it is moved
// away.
ProjectDraftStoreError::ProjectDraftStoreError(std::string path)
    : LumarcCodedError("PROJECT_DRAFT_CORRUPT", "项目草稿文件无法读取：" + path), path_(std::move(path)) {}

ProjectDraftStoreError ProjectDraftStoreError::corruptDocument(std::string path) {
  return ProjectDraftStoreError(std::move(path));
}

ProjectDraftStore::ProjectDraftStore(Path rootURL, FileManager fileManager, Clock clock)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)), clock_(std::move(clock)) {}

std::vector<std::string> ProjectDraftStore::normalized(const std::vector<std::string>& values) {
  return normalizedIdentifierList(values);
}

// A missing file gives an empty document with schema version 1, so a first save needs no special
// case. Any failure to read, parse or decode becomes the one corrupt-document error; callers read
// before they write, so the file then stays as it was.
ProjectDraftStore::Document ProjectDraftStore::read() const {
  const Path file = documentURL();
  // Existence through links: a dangling link counts as no document.
  if (fileManager_.statInfo(file).type == FileType::missing) return Document{};
  try {
    const Json json = json::parse(fileManager_.readFile(file));
    json::requireObject(json);
    Document document;
    document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
    document.drafts = json::field<std::vector<ProjectDraft>>(json, "drafts");
    return document;
  } catch (const std::exception&) {
    throw ProjectDraftStoreError::corruptDocument(file.string());
  }
}

// The stable sort keeps several drafts of one project in their stored order, so load goes on
// finding the same first one.
void ProjectDraftStore::orderByProject(Document& document) {
  std::stable_sort(document.drafts.begin(), document.drafts.end(), [](const ProjectDraft& a, const ProjectDraft& b) {
    return a.projectID.string() < b.projectID.string();
  });
}

// Takes no lock itself: the caller must have held the data-root lock since its read, or another
// writer's change in between would be lost.
void ProjectDraftStore::write(const Document& document) const {
  createFoldersInDataRoot(fileManager_, rootURL_, rootURL_);
  Json json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["drafts"] = json::encode(document.drafts);
  fileManager_.writeAtomically(documentURL(), json::writePrettySorted(json, false));
}

// The loop keeps the temporary document alive and nothing else refers to it, so the match can be
// moved out.
std::optional<ProjectDraft> ProjectDraftStore::load(const Uuid& projectID) const {
  for (ProjectDraft& draft : read().drafts) {
    if (draft.projectID == projectID) return std::move(draft);
  }
  return std::nullopt;
}

ProjectDraft ProjectDraftStore::save(const Uuid& projectID, const std::vector<std::string>& skillIDs,
                                     const std::vector<std::string>& instructionIDs,
                                     const std::vector<std::string>& agents,
                                     const std::optional<std::vector<PresetPluginReference>>& plugins,
                                     const std::optional<std::vector<MCPConfigurationDraft>>& mcpServers) const {
  // The lock creates the data root (private to the user) when it is missing; the document is written anyway.
  const DataRootLock lock(rootURL_);
  Document document = read();
  // Points into document.drafts, so the kept lists must be copied from it before the erase and
  // push below, which invalidate it.
  const ProjectDraft* previous = nullptr;
  for (const ProjectDraft& draft : document.drafts) {
    if (draft.projectID == projectID) {
      previous = &draft;
      break;
    }
  }
  ProjectDraft draft(projectID, normalized(skillIDs), normalized(instructionIDs), normalized(agents), clock_());
  if (plugins) {
    draft.plugins = *plugins;
  } else if (previous) {
    draft.plugins = previous->plugins;
  }
  if (mcpServers) {
    draft.mcpServers = *mcpServers;
  } else if (previous) {
    draft.mcpServers = previous->mcpServers;
  }
  std::erase_if(document.drafts, [&](const ProjectDraft& stored) { return stored.projectID == projectID; });
  document.drafts.push_back(draft);
  orderByProject(document);
  write(document);
  return draft;
}

std::vector<ProjectDraft> ProjectDraftStore::loadAll() const {
  return read().drafts;
}

std::vector<ProjectDraft> ProjectDraftStore::saveMissing(const std::vector<InitialDraft>& drafts) const {
  // Returns before the lock is taken, because taking it would create a missing data root.
  if (drafts.empty()) return {};
  const DataRootLock lock(rootURL_);
  Document document = read();
  const Date now = clock_();
  std::vector<ProjectDraft> stored;
  bool added = false;
  for (const InitialDraft& initial : drafts) {
    // The search also covers drafts added earlier in this loop. If one new project is given twice,
    // the first entry is stored, the second finds it, and the result holds that same draft twice.
    const auto found = std::find_if(document.drafts.begin(), document.drafts.end(),
                                    [&](const ProjectDraft& draft) { return draft.projectID == initial.projectID; });
    if (found != document.drafts.end()) {
      stored.push_back(*found);
      continue;
    }
    ProjectDraft draft(initial.projectID, normalized(initial.skillIDs), normalized(initial.instructionIDs),
                       normalized(initial.agents), now);
    document.drafts.push_back(draft);
    stored.push_back(std::move(draft));
    added = true;
  }
  if (added) {
    orderByProject(document);
    write(document);
  }
  return stored;
}

void ProjectDraftStore::remove(const Uuid& projectID) const {
  // No data root means no document: nothing to remove, and nothing may be created.
  if (!fileManager_.isDirectoryFollowingLinks(rootURL_)) {
    // The result is dropped; only an error raised by the reading would reach the caller.
    read();
    return;
  }
  const DataRootLock lock(rootURL_);
  Document document = read();
  const std::size_t removed =
      std::erase_if(document.drafts, [&](const ProjectDraft& stored) { return stored.projectID == projectID; });
  // Erasing keeps the order of the remaining drafts, so no new sort is needed.
  if (removed > 0) write(document);
}

}  // namespace lumarc
