/*
 * Serves the selected skill's pane and changes the library synchronously on the model's thread,
 * going through libraryStore() for files and through the snapshot's catalog for entries. Saving
 * and removing share one order: write to the store, reload the library, settle the selection, then
 * load the pane again. That last step clears the pane's fields first, which decides where an error
 * has to be set to stay visible.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

// The skill library as the skills page shows it: the selected skill's reading pane, the editor draft and its
// saving, removal and hiding, and the counts the page shows. Every failure ends as its sentence in the error
// field of the pane concerned; only the three successes speak through `actionMessage`.
//
// The three writing operations refuse while a long task runs (failure value, nothing changed): a source
// preview or import rewrites the library's index when it finishes and would drop a skill saved meanwhile.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

// Returns a copy, so the entry stays usable when the snapshot is replaced. No selection and an id
// that the catalog no longer holds both give nullopt.
std::optional<SkillEntry> AppModel::selectedEntry() const {
  if (!selectedSkillID_) return std::nullopt;
  const std::string selected = selectedSkillID_->toStdString();
  const auto& entries = snapshot_.catalog.entries;
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const SkillEntry& entry) { return entry.id == selected; });
  if (found == entries.end()) return std::nullopt;
  return *found;
}

// Clears every pane field before looking up the entry, so nothing of the previous skill remains
// when there is no selection or a read fails.
void AppModel::loadSelectedSkillDocument() {
  assertOnModelThread();
  setLibraryError(std::nullopt);
  setSelectedSkillDocument(QString());
  setSelectedSkillFiles({});
  setSkillFilesError(std::nullopt);
  setSelectedSkillFile(std::nullopt);
  setSelectedSkillFilePreview(std::nullopt);
  setSkillFilePreviewError(std::nullopt);
  const std::optional<SkillEntry> entry = selectedEntry();
  if (!entry) return;

  const SkillLibraryStore library = libraryStore();
  try {
    setSelectedSkillDocument(
        QString::fromStdString(library.document(*entry, runtimePaths_.repositoryRoot())));
  } catch (...) {
    setLibraryError(UserFacingText::error(std::current_exception()));
  }
  // Separate from the document's try block: an unreadable document still leaves the file list
  // usable, and the reverse.
  try {
    setSelectedSkillFiles(library.attachedFiles(*entry, runtimePaths_.repositoryRoot()));
  } catch (...) {
    setSkillFilesError(UserFacingText::error(std::current_exception()));
  }
}

void AppModel::openSkillFile(const SkillPackageFile& file) {
  assertOnModelThread();
  setSelectedSkillFile(std::nullopt);
  setSelectedSkillFilePreview(std::nullopt);
  setSkillFilePreviewError(std::nullopt);
  const std::optional<SkillEntry> entry = selectedEntry();
  if (!entry) return;
  // Only a file in the current skill's list is opened. One kept from an earlier selection leaves
  // the file pane empty, without an error.
  if (std::find(selectedSkillFiles_.begin(), selectedSkillFiles_.end(), file) == selectedSkillFiles_.end())
    return;
  // Set before the preview is read, so a file whose preview fails stays selected and
  // selectedSkillFileURL() can still be asked for it.
  setSelectedSkillFile(file);
  try {
    setSelectedSkillFilePreview(
        libraryStore().previewAttachedFile(file.path, *entry, runtimePaths_.repositoryRoot()));
  } catch (...) {
    setSkillFilePreviewError(UserFacingText::error(std::current_exception()));
  }
}

// Needs both a selected skill and a file chosen through openSkillFile(). A failure is shown in the
// preview's error field, since the two concern the same file.
std::optional<Path> AppModel::selectedSkillFileURL() {
  assertOnModelThread();
  const std::optional<SkillEntry> entry = selectedEntry();
  if (!entry || !selectedSkillFile_) return std::nullopt;
  try {
    return libraryStore().attachedFileURL(selectedSkillFile_->path, *entry, runtimePaths_.repositoryRoot());
  } catch (...) {
    setSkillFilePreviewError(UserFacingText::error(std::current_exception()));
    return std::nullopt;
  }
}

std::optional<SkillEditorDraft> AppModel::editorDraft(const SkillEntry& entry) {
  assertOnModelThread();
  setLibraryError(std::nullopt);
  try {
    // The text is read from the store for the given entry, which need not be the selected one, so
    // the pane's document is not reused.
    return SkillEditorDraft(entry.slug, libraryStore().document(entry, runtimePaths_.repositoryRoot()),
                            entry);
  } catch (...) {
    setLibraryError(UserFacingText::error(std::current_exception()));
    return std::nullopt;
  }
}

bool AppModel::saveSkill(const SkillEditorDraft& draft) {
  assertOnModelThread();
  // Checked before the error is cleared, so a refused call leaves an earlier message in place.
  if (isWorking_) return false;
  setLibraryError(std::nullopt);
  // Declared outside the try block because the selection and the message below need the saved
  // entry's id and slug.
  SkillEntry saved;
  try {
    saved = libraryStore().save(draft, runtimePaths_.repositoryRoot());
  } catch (...) {
    setLibraryError(UserFacingText::error(std::current_exception()));
    return false;
  }
  // The skill is in the library now: a failed reload must not send the user back to an editor whose next
  // save would be refused as a duplicate. The editor closes and the reload's sentence stays visible.
  std::optional<QString> reloadFailure;
  try {
    reloadLibrary();
  } catch (...) {
    reloadFailure = UserFacingText::error(std::current_exception());
  }
  setQuery(QString());
  setSelectedSkillID(QString::fromStdString(saved.id));
  loadSelectedSkillDocument();
  // Must follow loadSelectedSkillDocument(), which starts by clearing the library error; set
  // earlier, the reload's sentence would be lost.
  if (reloadFailure) setLibraryError(reloadFailure);
  setActionMessage(
      LocalizedText(u"已保存技能 %@；项目更新仍需生成计划"_s, {QString::fromStdString(saved.slug)}));
  return true;
}

// Returns the ids actually removed, which may be fewer than asked for. With entries A, A, B, C
// where removing B throws, the second A is skipped, C is never tried, and the result is {A} with
// B's error shown.
std::set<std::string> AppModel::removeSkills(const std::vector<SkillEntry>& entries) {
  assertOnModelThread();
  if (isWorking_) return {};
  setLibraryError(std::nullopt);
  setSkillRemovalError(std::nullopt);
  std::set<std::string> removed;
  const SkillLibraryStore library = libraryStore();
  for (const SkillEntry& entry : entries) {
    // A repeated entry would otherwise be removed twice, the second time after it has already
    // gone.
    if (removed.contains(entry.id)) continue;
    try {
      library.remove(entry);
    } catch (...) {
      setSkillRemovalError(UserFacingText::error(std::current_exception()));
      break;
    }
    removed.insert(entry.id);
  }
  // Runs even when the loop stopped early, because the entries removed before the failure must
  // still leave the snapshot.
  try {
    reloadLibrary();
  } catch (...) {
    setSkillRemovalError(UserFacingText::error(std::current_exception()));
    // The removals stand although the reload failed, so their ids are still reported; the
    // selection and the pane are left as they were.
    return removed;
  }
  const std::vector<SkillEntry>& shown = filteredSkills();
  const bool selectionShown =
      selectedSkillID_ && std::any_of(shown.begin(), shown.end(), [&](const SkillEntry& entry) {
        return entry.id == selectedSkillID_->toStdString();
      });
  // A selection that is still listed is kept. Otherwise the first listed skill takes over: with A
  // selected and only B and C left, B is chosen; with an empty list the selection is cleared.
  if (!selectionShown) {
    setSelectedSkillID(shown.empty() ? std::nullopt
                                     : std::optional(QString::fromStdString(shown.front().id)));
  }
  // This clears the library error but not the removal error, so the message of a partly failed
  // removal survives the refresh.
  loadSelectedSkillDocument();
  if (!removed.empty()) {
    setActionMessage(LocalizedText(u"已从技能库移除 %@ 个技能；已部署的项目文件保持不变"_s,
                                   {QString::number(removed.size())}));
  }
  return removed;
}

void AppModel::restoreHiddenSkills() {
  assertOnModelThread();
  if (isWorking_) return;
  setLibraryError(std::nullopt);
  // One try block covers both steps, so the success message appears only when the entries were
  // restored and the library was reloaded.
  try {
    libraryStore().restoreHidden();
    reloadLibrary();
  } catch (...) {
    setLibraryError(UserFacingText::error(std::current_exception()));
    return;
  }
  // The search text is unchanged but is applied again, now that the catalog has been reloaded.
  updateQuery(query_);
  setActionMessage(LocalizedText(u"已恢复隐藏的来源条目"_s));
}

// Gives nullopt when no preview is selected or the selected id is no longer in the list; otherwise
// a copy.
std::optional<SourcePreviewRecord> AppModel::selectedSourcePreview() const {
  assertOnModelThread();
  if (!selectedPreviewID_) return std::nullopt;
  const auto found =
      std::find_if(sourcePreviews_.begin(), sourcePreviews_.end(),
                   [&](const SourcePreviewRecord& preview) { return preview.id == *selectedPreviewID_; });
  if (found == sourcePreviews_.end()) return std::nullopt;
  return *found;
}

// Counts over the whole catalog, not the filtered list, so a search does not change the number.
std::int64_t AppModel::blockedCount() const {
  assertOnModelThread();
  const auto& entries = snapshot_.catalog.entries;
  return std::count_if(entries.begin(), entries.end(),
                       [](const SkillEntry& entry) { return entry.integrity == kBlockedIntegrity; });
}

}  // namespace lumarc
