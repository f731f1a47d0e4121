#pragma once

// Project drafts: the editable selection the user keeps for each registered project between runs (skills,
// rule fragments, hosts, and the plugin references and MCP connection drafts a preset brought in). All drafts
// live in one document, `<data root>/project-drafts.json`; nothing of a draft reaches the project folder.
//
// The document: {"drafts": [...], "schemaVersion": 1}, at most one draft per project, ordered by the
// project identifier's upper-case text; pretty-printed, keys sorted, "/" unescaped, whole-second ISO dates, no
// final line feed, replaced atomically. A schema version read is written back unchanged.
//
// `save` normalises the three identifier lists (trimmed, empties dropped, duplicates removed, sorted), stamps
// `updatedAt` from the clock and keeps the stored plugin / MCP lists when none are given (an explicit empty
// list clears them). Nothing is normalised or checked on reading. The changing operations hold the
// data-root lock (DataRootLock) from their read to their write; do not call them while holding it.
//
// Errors: ProjectDraftStoreError::corruptDocument (document unreadable or not a draft document, from all
// three operations; the file is then never rewritten). Creating the data root, encoding and writing fail with
// their own errors (PlatformError, JsonEncodeError), the previous document staying whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct ProjectDraft {
  Uuid projectID;
  std::vector<std::string> skillIDs;
  std::vector<std::string> instructionIDs;
  std::vector<std::string> agents;  // not checked against the known hosts
  std::vector<PresetPluginReference> plugins;
  std::vector<MCPConfigurationDraft> mcpServers;
  Date updatedAt{};

  ProjectDraft() = default;
  // The memberwise order: projectID, skillIDs, instructionIDs, agents, updatedAt, plugins, mcpServers.
  ProjectDraft(Uuid projectID, std::vector<std::string> skillIDs, std::vector<std::string> instructionIDs,
               std::vector<std::string> agents, Date updatedAt, std::vector<PresetPluginReference> plugins = {},
               std::vector<MCPConfigurationDraft> mcpServers = {})
      : projectID(projectID),
        skillIDs(std::move(skillIDs)),
        instructionIDs(std::move(instructionIDs)),
        agents(std::move(agents)),
        plugins(std::move(plugins)),
        mcpServers(std::move(mcpServers)),
        updatedAt(updatedAt) {}

  const Uuid& id() const noexcept { return projectID; }

  bool operator==(const ProjectDraft&) const = default;
};

// Requires projectID, skillIDs, instructionIDs, agents, updatedAt; plugins and mcpServers read as empty when
// missing. Encoding writes all seven keys.
void to_json(Json& json, const ProjectDraft& draft);
void from_json(const Json& json, ProjectDraft& draft);

class ProjectDraftStoreError : public LumarcCodedError {
 public:
  enum class Case { corruptDocument };

  // "PROJECT_DRAFT_CORRUPT", "项目草稿文件无法读取：" + path.
  static ProjectDraftStoreError corruptDocument(std::string path);

  Case kind() const noexcept { return Case::corruptDocument; }
  const std::string& path() const noexcept { return path_; }

  bool operator==(const ProjectDraftStoreError& other) const noexcept { return path_ == other.path_; }

 private:
  explicit ProjectDraftStoreError(std::string path);
  std::string path_;
};

class ProjectDraftStore {
 public:
  static constexpr std::string_view documentFileName = "project-drafts.json";

  explicit ProjectDraftStore(Path rootURL, FileManager fileManager = FileManager(), Clock clock = systemNow);

  const Path& rootURL() const noexcept { return rootURL_; }
  Path documentURL() const { return rootURL_ / documentFileName; }

  // The first stored draft of the project, or nothing. Creates nothing.
  std::optional<ProjectDraft> load(const Uuid& projectID) const;
  // Every stored draft, in the document's order, from one reading. Creates nothing.
  std::vector<ProjectDraft> loadAll() const;

  // The first draft of a project that has none: its lists (normalised as `save` does), no plugins, no MCP
  // connection drafts.
  struct InitialDraft {
    Uuid projectID;
    std::vector<std::string> skillIDs;
    std::vector<std::string> instructionIDs;
    std::vector<std::string> agents;
  };
  // Stores each initial draft whose project has no stored draft, all of them in one write of the document
  // (none when every project has one: a start of many new projects syncs the disk once, not once a project).
  // Returns the stored draft of each project asked for, in the order asked: the one found stored where
  // there was one already, another run's included.
  std::vector<ProjectDraft> saveMissing(const std::vector<InitialDraft>& drafts) const;
  // Replaces every stored draft of the project by the new one and returns it as stored. A list left out
  // (nullopt) keeps the stored draft's list, or is empty for a project without one.
  ProjectDraft save(const Uuid& projectID, const std::vector<std::string>& skillIDs,
                    const std::vector<std::string>& instructionIDs, const std::vector<std::string>& agents,
                    const std::optional<std::vector<PresetPluginReference>>& plugins,
                    const std::optional<std::vector<MCPConfigurationDraft>>& mcpServers) const;
  // Removes every draft of the project; rewrites the document only when one was removed.
  void remove(const Uuid& projectID) const;

 private:
  struct Document {
    std::int64_t schemaVersion = 1;
    std::vector<ProjectDraft> drafts;
  };

  Document read() const;
  void write(const Document& document) const;
  // The stored order: by the project identifier's text, drafts of one project as they stood.
  static void orderByProject(Document& document);
  static std::vector<std::string> normalized(const std::vector<std::string>& values);

  Path rootURL_;
  FileManager fileManager_;
  Clock clock_;
};

}  // namespace lumarc
