/*
 * Builds the application model and holds the basic edits of its lists. Construction first settles
 * the runtime paths and the starting snapshot, then creates the configuration and the stores from
 * those paths, selects a skill and ends with startUp. The list edits share one pattern: check the
 * thread, check the index, change the list, then emit the signal, so that listeners find the list
 * already changed.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cassert>
#include <utility>

#include "LumarcCore/Support/Environment.hpp"

namespace lumarc {
namespace {

// The runtime paths the application entry uses: the process environment and the program's own location
// (never the current directory, which detect() accepts but does not search), with the standard data root.
LumarcRuntimePaths detectedRuntimePaths() {
  // Stays empty when Qt knows no program path, for example before an application object exists;
  // detect() then gets no executable.
  std::optional<Path> executable;
  if (const QString file = QCoreApplication::applicationFilePath(); !file.isEmpty()) {
    executable = Path(file.toStdString());
  }
  return LumarcRuntimePaths::detect(processEnvironment(), executable, Path(QDir::currentPath().toStdString()),
                                    ProjectStore::defaultRootURL());
}

}  // namespace

AppModel::Start AppModel::resolveStart(std::optional<AppSnapshot> snapshot,
                                       std::optional<LumarcRuntimePaths> runtimePaths) {
  // The paths come first because the default snapshot is built from them; a snapshot passed in is
  // used as it is.
  LumarcRuntimePaths paths = runtimePaths ? std::move(*runtimePaths) : detectedRuntimePaths();
  AppSnapshot start = snapshot ? std::move(*snapshot) : LumarcService::defaultSnapshot(paths);
  return {std::move(start), std::move(paths)};
}

// Delegates so that snapshot and paths are resolved together, once, before any member is
// initialised.
AppModel::AppModel(std::optional<AppSnapshot> snapshot, std::optional<LumarcRuntimePaths> runtimePaths,
                   std::optional<GlobalConfigurationLocations> globalLocations, Clock clock, FileManager files)
    : AppModel(resolveStart(std::move(snapshot), std::move(runtimePaths)), std::move(globalLocations),
               std::move(clock), std::move(files)) {}

// The order of the members matters. snapshot_ copies the snapshot before baseSnapshot_ moves it,
// runtimePaths_ must exist before the configuration and stores that read it, and planStore_ takes
// the clock before clock_ moves it. globalLocations is not moved, since startUp needs it again.
AppModel::AppModel(Start start, std::optional<GlobalConfigurationLocations> globalLocations, Clock clock,
                   FileManager files)
    : snapshot_(start.snapshot),
      baseSnapshot_(std::move(start.snapshot)),
      runtimePaths_(std::move(start.runtimePaths)),
      globalConfiguration_(runtimePaths_, globalLocations),
      projectStore_(runtimePaths_.applicationSupportRoot()),
      draftStore_(runtimePaths_.applicationSupportRoot()),
      planStore_(runtimePaths_.plansRoot(), FileManager(), clock),
      clock_(std::move(clock)),
      files_(std::move(files)) {
  // Where an application object exists, its thread is the main thread and the model must be made there.
  assert((QCoreApplication::instance() == nullptr ||
          QThread::currentThread() == QCoreApplication::instance()->thread()) &&
         "the application model belongs to the main thread");
  // The first catalog entry starts out selected; with an empty catalog selectedSkillID_ is left
  // untouched.
  if (!snapshot_.catalog.entries.empty()) {
    selectedSkillID_ = QString::fromStdString(snapshot_.catalog.entries.front().id);
  }
  startUp(globalLocations);
}

AppModel::~AppModel() = default;

// Being an assert, this checks nothing in builds that define NDEBUG; callers must keep to the
// thread themselves.
void AppModel::assertOnModelThread() const {
  assert(QThread::currentThread() == thread() && "the application model is used on the main thread only");
}

void AppModel::replaceProject(std::size_t index, ProjectRecord record) {
  assertOnModelThread();
  assert(index < projects_.size());
  projects_[index] = std::move(record);
  emit projectsChanged();
}

void AppModel::insertHistoryLine(std::size_t index, QString line) {
  assertOnModelThread();
  // An index equal to the size is allowed and appends: with 3 lines, 0 to 3 are valid.
  assert(index <= static_cast<std::size_t>(history_.size()));
  history_.insert(static_cast<qsizetype>(index), std::move(line));
  emit historyChanged();
}

void AppModel::insertSourcePreview(std::size_t index, SourcePreviewRecord preview) {
  assertOnModelThread();
  assert(index <= sourcePreviews_.size());
  sourcePreviews_.insert(sourcePreviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(preview));
  emit sourcePreviewsChanged();
}

void AppModel::removeSourcePreview(std::size_t index) {
  assertOnModelThread();
  // Unlike an insert, a removal needs an existing element, so with 3 previews only 0 to 2 are
  // valid.
  assert(index < sourcePreviews_.size());
  sourcePreviews_.erase(sourcePreviews_.begin() + static_cast<std::ptrdiff_t>(index));
  emit sourcePreviewsChanged();
}

}  // namespace lumarc
