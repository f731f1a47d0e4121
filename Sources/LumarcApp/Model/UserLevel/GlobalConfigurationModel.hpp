#pragma once

// GlobalConfigurationModel: the state of the user-level configuration page, one per application model. It
// shows one host (Codex or Claude Code) at a time: that host's saved user-level selection, what its
// user-level folders hold now and the history of its user-level operations; and, for both hosts, what every
// project inherits from the user level.
//
// It keeps nothing but its observed fields: every operation builds a fresh GlobalConfigurationManager over
// `paths` and `locations` and asks it. No operation throws; a failure becomes the user-facing sentence of the
// error, in `error` (page operations) or per host in `inheritanceErrors`.
//
// Announcements: `host`, `draft`, `error`, `query`, `takeOverExisting` and `inheritanceErrors` tell their
// observers only of a real change; `inspection`, `operations` and `inheritedResources` on every assignment.
//
// The constructor loads nothing: the fields stay at their initial values until the page (or the application
// model, after a user-level plan was applied) calls selectHost(), refresh() or didApply(). Main thread only.

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationRecords.hpp"

namespace lumarc {

using GlobalResourceMap = std::map<MCPHost, std::vector<GlobalResourceObservation>>;
using GlobalErrorMap = std::map<MCPHost, QString>;

class GlobalConfigurationModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(lumarc::MCPHost host READ host NOTIFY hostChanged)
  Q_PROPERTY(lumarc::GlobalConfigurationDraft draft READ draft NOTIFY draftChanged)
  Q_PROPERTY(std::optional<lumarc::GlobalConfigurationInspection> inspection READ inspection NOTIFY
                 inspectionChanged)
  Q_PROPERTY(std::vector<lumarc::GlobalOperationRecord> operations READ operations NOTIFY operationsChanged)
  Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(
      bool takeOverExisting READ takeOverExisting WRITE setTakeOverExisting NOTIFY takeOverExistingChanged)
  Q_PROPERTY(
      lumarc::GlobalResourceMap inheritedResources READ inheritedResources NOTIFY inheritedResourcesChanged)
  Q_PROPERTY(lumarc::GlobalErrorMap inheritanceErrors READ inheritanceErrors NOTIFY inheritanceErrorsChanged)

 public:
  // Without `locations`, those GlobalConfigurationLocations::detect finds now over the data root and the
  // process environment (later changes of the environment are not seen).
  GlobalConfigurationModel(LumarcRuntimePaths paths, std::optional<GlobalConfigurationLocations> locations,
                           QObject* parent = nullptr);

  const LumarcRuntimePaths& paths() const noexcept { return paths_; }
  const GlobalConfigurationLocations& locations() const noexcept { return locations_; }

  MCPHost host() const { return host_; }
  const GlobalConfigurationDraft& draft() const { return draft_; }
  const std::optional<GlobalConfigurationInspection>& inspection() const { return inspection_; }
  const std::vector<GlobalOperationRecord>& operations() const { return operations_; }
  const std::optional<QString>& error() const { return error_; }
  const QString& query() const { return query_; }
  bool takeOverExisting() const { return takeOverExisting_; }
  const GlobalResourceMap& inheritedResources() const { return inheritedResources_; }
  const GlobalErrorMap& inheritanceErrors() const { return inheritanceErrors_; }

  void setError(std::optional<QString> error);
  void setQuery(QString query);
  void setTakeOverExisting(bool takeOver);

  // Shows `host`: the take-over option off, no inspection, no operations, an empty draft; then refresh().
  void selectHost(MCPHost host);
  // The current host's history, inspection and saved draft (the first failure skips the rest and sets
  // `error`), then the inheritance of both hosts.
  void refresh();
  // Per host, the user-level resources projects inherit, or the sentence of the failed inspection.
  void refreshInheritance();
  // After a user-level plan of the current host was applied: its applied selection becomes the saved draft,
  // the take-over option goes off, and the page is read again (refresh() runs whatever failed before it).
  void didApply();

  // Draft edits (GlobalConfigurationModelDraft.cpp), each saved at once. An id switched on goes to the end of
  // its list (every earlier occurrence removed first); switched off, every occurrence goes. A failed save
  // leaves `draft` as last saved and the sentence in `error`; a successful one clears `error`.
  void setSkill(const std::string& id, bool enabled);
  void setInstruction(const std::string& id, bool enabled);
  void setInstallMethod(SkillInstallMethod method);

  // Plans for the plan sheet (stored pending by the core; approval and apply are the application model's).
  // Each clears `error` first and, on failure, returns none with the sentence in `error`.
  // The current draft deployed for the current host, taking over same-named content when `takeOverExisting`.
  std::optional<StoredDeploymentPlan> prepareDeployment();
  // User-level management of the current host ended (`mode`).
  std::optional<StoredDeploymentPlan> prepareRestore(GlobalRestoreMode mode);
  // One recorded operation of the current host undone.
  std::optional<StoredDeploymentPlan> prepareUndo(const Uuid& operationID);

 signals:
  void hostChanged();
  void draftChanged();
  void inspectionChanged();
  void operationsChanged();
  void errorChanged();
  void queryChanged();
  void takeOverExistingChanged();
  void inheritedResourcesChanged();
  void inheritanceErrorsChanged();

 private:
  using Announcement = void (GlobalConfigurationModel::*)();
  template <class Value>
  void assignOnChange(Value& field, Value value, Announcement announce);

  GlobalConfigurationManager manager() const;
  void save(GlobalConfigurationDraft draft);
  void setHost(MCPHost host);
  void setDraft(GlobalConfigurationDraft draft);
  void setInspection(std::optional<GlobalConfigurationInspection> inspection);
  void setOperations(std::vector<GlobalOperationRecord> operations);

  MCPHost host_ = MCPHost::codex;
  GlobalConfigurationDraft draft_;
  std::optional<GlobalConfigurationInspection> inspection_;
  std::vector<GlobalOperationRecord> operations_;
  std::optional<QString> error_;
  QString query_;
  bool takeOverExisting_ = false;
  GlobalResourceMap inheritedResources_;
  GlobalErrorMap inheritanceErrors_;
  const GlobalConfigurationLocations locations_;
  const LumarcRuntimePaths paths_;
};

}  // namespace lumarc
