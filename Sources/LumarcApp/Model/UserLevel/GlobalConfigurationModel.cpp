/*
 * Loads and holds what the user-level page shows, by asking a fresh manager and storing its
 * answers through setters that announce them. selectHost() empties the page and ends in refresh();
 * didApply() stores the applied selection and ends there too. refresh() reads the current host and
 * then calls refreshInheritance(), which inspects both hosts independently of the page's own
 * outcome.
 */
#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"

#include <exception>
#include <utility>

#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {
namespace {

GlobalConfigurationLocations locationsFor(const LumarcRuntimePaths& paths,
                                          std::optional<GlobalConfigurationLocations> given) {
  if (given) return std::move(*given);
  return GlobalConfigurationLocations::detect(paths.applicationSupportRoot(),
                                              GlobalConfigurationLocations::processEnvironment());
}

}  // namespace

// `locations_` is declared before `paths_` in the class and so is initialized first:
// locationsFor() still reads `paths` whole, before it is moved from. Swapping the two declarations
// would break this.
GlobalConfigurationModel::GlobalConfigurationModel(LumarcRuntimePaths paths,
                                                   std::optional<GlobalConfigurationLocations> locations,
                                                   QObject* parent)
    : QObject(parent), locations_(locationsFor(paths, std::move(locations))), paths_(std::move(paths)) {}

template <class Value>
void GlobalConfigurationModel::assignOnChange(Value& field, Value value, Announcement announce) {
  if (field == value) return;
  // Stored before the signal goes out, so a directly connected slot that reads the getter sees the
  // new value.
  field = std::move(value);
  emit(this->*announce)();
}

void GlobalConfigurationModel::setError(std::optional<QString> error) {
  assignOnChange(error_, std::move(error), &GlobalConfigurationModel::errorChanged);
}
void GlobalConfigurationModel::setQuery(QString query) {
  assignOnChange(query_, std::move(query), &GlobalConfigurationModel::queryChanged);
}
void GlobalConfigurationModel::setTakeOverExisting(bool takeOver) {
  assignOnChange(takeOverExisting_, takeOver, &GlobalConfigurationModel::takeOverExistingChanged);
}
void GlobalConfigurationModel::setHost(MCPHost host) {
  assignOnChange(host_, host, &GlobalConfigurationModel::hostChanged);
}
void GlobalConfigurationModel::setDraft(GlobalConfigurationDraft draft) {
  assignOnChange(draft_, std::move(draft), &GlobalConfigurationModel::draftChanged);
}
void GlobalConfigurationModel::setInspection(std::optional<GlobalConfigurationInspection> inspection) {
  inspection_ = std::move(inspection);
  emit inspectionChanged();
}
void GlobalConfigurationModel::setOperations(std::vector<GlobalOperationRecord> operations) {
  operations_ = std::move(operations);
  emit operationsChanged();
}

GlobalConfigurationManager GlobalConfigurationModel::manager() const {
  return GlobalConfigurationManager(paths_, locations_);
}

void GlobalConfigurationModel::selectHost(MCPHost host) {
  // The host changes first because refresh() reads `host_`. The emptying matters when that read
  // fails: the page then shows nothing rather than the former host's data.
  setHost(host);
  setTakeOverExisting(false);
  setInspection(std::nullopt);
  setOperations({});
  setDraft(GlobalConfigurationDraft{});
  refresh();
}

void GlobalConfigurationModel::refresh() {
  setError(std::nullopt);
  try {
    // A failure keeps what was set before it: if inspect() throws, the new history stays, while
    // `inspection` and `draft` keep their earlier values.
    setOperations(manager().history(host_));
    setInspection(manager().inspect(host_));
    setDraft(manager().draft(host_));
  } catch (...) {
    setError(UserFacingText::error(std::current_exception()));
  }
  refreshInheritance();
}

void GlobalConfigurationModel::refreshInheritance() {
  for (const MCPHost host : kAllMCPHosts) {
    try {
      // Inspected into a local first, so a throw leaves the map untouched until the handler. After
      // its turn a host has an entry in exactly one of the two maps, and one host's failure does
      // not stop the other.
      std::vector<GlobalResourceObservation> resources = manager().inspect(host).resources;
      inheritedResources_[host] = std::move(resources);
      emit inheritedResourcesChanged();
      inheritanceErrors_.erase(host);
      emit inheritanceErrorsChanged();
    } catch (...) {
      const QString sentence = UserFacingText::error(std::current_exception());
      inheritedResources_.erase(host);
      emit inheritedResourcesChanged();
      inheritanceErrors_[host] = sentence;
      emit inheritanceErrorsChanged();
    }
  }
}

void GlobalConfigurationModel::didApply() {
  try {
    const GlobalConfigurationInspection applied = manager().inspect(host_);
    // Saved before refresh(), which reads the draft back from the manager and would otherwise show
    // the earlier selection.
    manager().saveDraft(applied.selection, host_);
    setTakeOverExisting(false);
  } catch (...) {
    // refresh() below reads the same files again and reports what still fails.
  }
  refresh();
}

}  // namespace lumarc
