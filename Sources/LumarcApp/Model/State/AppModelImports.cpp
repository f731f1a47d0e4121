/*
 * Each method claims the busy stretch with beginLongTask(), runs one core call on the worker pool
 * and settles the outcome on the main thread through runLongTask(). If the claim is refused, the
 * caller gets an already finished future holding the failure value. The two imports also reload
 * the library before they report success. Only the main-thread lambdas capture `this`; the workers
 * use copies.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

// Taking skills into the library: a previewed candidate (its import draft, then the import) and the skills
// already installed for the hosts (the scan, then the import as one local source). All four are long tasks;
// the candidate's failures speak through `sourceImportError`, the installed skills' through the status
// message.

#include <utility>

#include "LumarcApp/Model/State/AppModelLongTask.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

// The future yields nullopt both when the task could not start and when the core call threw; only
// the second sets an error here.
QFuture<std::optional<SourceSkillImportDraft>> AppModel::prepareSourceSkillImport(const Uuid& previewID,
                                                                                  const std::string& path) {
  if (!beginLongTask()) return QtFuture::makeReadyFuture(std::optional<SourceSkillImportDraft>());
  setSourceImportError(std::nullopt);
  return runLongTask(
      [paths = runtimePaths_, previewID, path] {
        // This runs on a pool thread, so it uses the captured copies and a facade of its own
        // instead of the model's fields.
        return LumarcService(paths).sourceSkillImportDraft(previewID, path);
      },
      [this](TaskOutcome<SourceSkillImportDraft> outcome) {
        // An empty value means that the worker threw, and `outcome.error` then holds the
        // exception.
        if (!outcome.value) setSourceImportError(UserFacingText::error(outcome.error));
        return std::move(outcome.value);
      });
}

QFuture<bool> AppModel::importSourceSkill(const SourceSkillImportDraft& draft) {
  if (!beginLongTask()) return QtFuture::makeReadyFuture(false);
  setSourceImportError(std::nullopt);
  return runLongTask(
      [paths = runtimePaths_, draft] { return LumarcService(paths).importSourceSkill(draft); },
      [this](TaskOutcome<SkillEntry> outcome) {
        // The reload runs only after a successful import. A false result can therefore also mean
        // that the skill was imported and only the reload failed.
        const std::optional<QString> failure =
            outcome.value ? reloadLibraryFailure() : UserFacingText::error(outcome.error);
        if (failure) {
          setSourceImportError(failure);
          return false;
        }
        setQuery(QString());
        setSelectedSkillID(QString::fromStdString(outcome.value->id));
        setActionMessage(LocalizedText(u"已加入技能库 %@；可到项目页选择并预览变更"_s,
                                       {QString::fromStdString(outcome.value->slug)}));
        return true;
      });
}

// An engaged but empty list means that nothing was found or no facade exists; nullopt means that
// the scan was refused or threw.
QFuture<std::optional<std::vector<InstalledSkillObservation>>> AppModel::scanInstalledSkills(
    const std::vector<Path>& additionalRoots) {
  using Scan = std::optional<std::vector<InstalledSkillObservation>>;
  if (!beginLongTask()) return QtFuture::makeReadyFuture(Scan());
  // Without a facade there is nothing the scan could compare with: an empty list, not a failure.
  const bool hasFacade = service_.has_value();
  return runLongTask(
      [paths = runtimePaths_, locations = globalConfiguration_.locations(), additionalRoots, hasFacade] {
        if (!hasFacade) return std::vector<InstalledSkillObservation>();
        // The facade gets the locations copied from the model's configuration before the worker
        // started.
        LumarcService::Components components;
        components.globalLocations = locations;
        return LumarcService(paths, std::move(components)).scanInstalledSkills(additionalRoots);
      },
      [](TaskOutcome<std::vector<InstalledSkillObservation>> outcome) { return Scan(std::move(outcome.value)); });
}

QFuture<bool> AppModel::importInstalledSkills(const std::vector<InstalledSkillObservation>& observations) {
  if (!beginLongTask()) return QtFuture::makeReadyFuture(false);
  return runLongTask(
      [paths = runtimePaths_, locations = globalConfiguration_.locations(), observations] {
        LumarcService::Components components;
        components.globalLocations = locations;
        return LumarcService(paths, std::move(components)).importInstalledSkills(observations);
      },
      [this](TaskOutcome<SourcePreviewRecord> outcome) {
        const std::optional<QString> failure =
            outcome.value ? reloadLibraryFailure() : UserFacingText::error(outcome.error);
        if (failure) {
          setActionMessage(LocalizedText(*failure));
          return false;
        }
        // Reached only once both the import and the reload succeeded; the import yields a preview
        // record, so the previews are read again.
        refreshSourcePreviews();
        setActionMessage(LocalizedText(u"已收录本机技能；原安装保持原样，可勾选技能后启用到 AI 工具"_s));
        return true;
      });
}

}  // namespace lumarc
