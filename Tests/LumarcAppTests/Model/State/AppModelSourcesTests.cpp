// Sources and imports through the application model, over a temporary home and a local source folder: the
// long tasks run on the model's pool and are drained through the event loop, and what the model refuses while
// one of them runs.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::drain;

// Drives source previews, skill imports and scans of installed skills through the model. The long
// calls return a future, so a test can hold it to look at the model in mid-task, or drain it to
// get the result. A preview record supplies the candidates, a candidate is prepared into a draft,
// and the draft is imported into the library. The working flag is shared by these tasks: while it
// is set, another long task is refused and the library is not written.
class ModelSources : public testing::ModelWorld {
 protected:
  ModelSources() { model = homes.model(std::nullopt); }

  // A local source folder holding one skill at `.agents/skills/alpha`.
  fs::path sourceFolder() const {
    // The files are written on the first call only, so previewing the folder again reads the same
    // content.
    const fs::path folder = homes.temp / "source";
    if (!fs::exists(folder)) {
      testing::writeFile(folder / ".agents/skills/alpha/SKILL.md", testing::skillDocument("alpha"));
      testing::writeFile(folder / ".agents/skills/alpha/notes.md", "Notes.\n");
    }
    return folder;
  }

  // Runs a preview to its end and returns a copy of the newest record, which stands first in the
  // list. The copy stays usable when later previews or removals change the model's list.
  SourcePreviewRecord previewed() {
    EXPECT_TRUE(drain(model->previewSource(QString::fromStdString(sourceFolder().string()), std::nullopt,
                                           std::nullopt)));
    EXPECT_FALSE(model->sourcePreviews().empty());
    return model->sourcePreviews().front();
  }

  // The preview's own copy of the source, kept under its id. A test that changes files here leaves
  // the original source folder as it was.
  fs::path checkout(const SourcePreviewRecord& preview) const {
    return homes.dataRoot() / "cache/sources" / preview.id.string() / "checkout";
  }

  std::unique_ptr<AppModel> model;
};

TEST_F(ModelSources, APreviewRunsAsOneBusyStretchAndRefusesWhatWouldRaceIt) {
  const SkillEntry personal = addPersonalSkill("keeper");
  // The fixture's model was built before this skill existed, so it is replaced by one built
  // afterwards.
  model = homes.model(std::nullopt);
  QSignalSpy working(model.get(), &AppModel::isWorkingChanged);
  // The future is held and drained only near the end, so the checks in between see the model at
  // work. The address is padded and the reference is blank, to show that the first is trimmed and
  // the second dropped.
  QFuture<bool> preview =
      model->previewSource(u"  "_s + QString::fromStdString(sourceFolder().string()) + u"\n"_s, u"  "_s,
                           std::nullopt);
  EXPECT_TRUE(model->isWorking());
  EXPECT_EQ(model->actionMessage().key(), u"正在复制并扫描本机文件夹中的技能，不会运行其中的脚本"_s);

  // Meanwhile: a second long task fails at once and changes nothing.
  const QFuture<bool> second = model->previewSource(u"/elsewhere"_s, std::nullopt, std::nullopt);
  // Checked without draining: a refusal comes back as a future that has already finished, with no
  // need for the event loop.
  ASSERT_TRUE(second.isFinished());
  EXPECT_FALSE(second.result());
  // An error is planted so that the refused call can be seen to leave it alone, where a draft that
  // really started might clear or replace it.
  model->setSourceImportError(u"earlier"_s);
  const auto draft = model->prepareSourceSkillImport(Uuid::random(), "alpha");
  ASSERT_TRUE(draft.isFinished());
  EXPECT_FALSE(draft.result().has_value());
  EXPECT_EQ(model->sourceImportError(), u"earlier"_s);
  EXPECT_EQ(model->actionMessage().key(), u"正在复制并扫描本机文件夹中的技能，不会运行其中的脚本"_s);

  // The library's writing operations refuse, leaving the library as it was.
  const testing::TreeSnapshot library = testing::TreeSnapshot::of(homes.paths().libraryRoot());
  EXPECT_FALSE(model->saveSkill(SkillEditorDraft("late", testing::skillDocument("late"), std::nullopt)));
  EXPECT_TRUE(model->removeSkills({personal}).empty());
  model->restoreHiddenSkills();
  // restoreHiddenSkills reports nothing that could be checked, so the comparison of the folder
  // tree is what shows that it did not write, and it covers the save and the removal as well.
  EXPECT_EQ(testing::TreeSnapshot::of(homes.paths().libraryRoot()), library);

  // A project registration sets and clears the flag around itself but never ends the task's stretch.
  fs::create_directories(projectFolder("beta"));
  EXPECT_TRUE(model->registerProject(projectFolder("beta")));
  EXPECT_TRUE(model->isWorking());

  // A blank address is reported even while busy, and never touches the flag.
  working.clear();
  // The blank address gets its own message and not the refusal for a busy model, so it is checked
  // before the working flag is looked at.
  EXPECT_FALSE(drain(model->previewSource(u" \n\t "_s, std::nullopt, std::nullopt)));
  EXPECT_EQ(model->actionMessage().key(), u"请输入 GitHub 仓库根链接"_s);
  EXPECT_TRUE(working.isEmpty());

  ASSERT_TRUE(drain(preview));
  EXPECT_FALSE(model->isWorking());
  ASSERT_FALSE(model->sourcePreviews().empty());
  const SourcePreviewRecord& record = model->sourcePreviews().front();
  EXPECT_EQ(model->selectedPreviewID(), record.id);
  EXPECT_EQ(record.requestedRef, std::nullopt) << "a blank reference counts as none";
  EXPECT_EQ(model->actionMessage().key(), u"已同步来源 %@；技能已可搜索，尚未启用"_s);
  ASSERT_EQ(model->actionMessage().arguments().size(), 1u);
  // The temporary folder may be reached through a symbolic link, so the expected path is made
  // canonical, as the model's is.
  EXPECT_EQ(model->actionMessage().arguments()[0].raw(),
            QString::fromStdString(fs::canonical(sourceFolder()).string()))
      << "the source named by its path, not by its fingerprint";
  // The spy was cleared after the task had begun, so the one signal counted here is the flag going
  // back to false.
  EXPECT_EQ(working.count(), 1) << "true before, false after: one stretch";
  // The library now holds the source's skill as well.
  EXPECT_TRUE(std::any_of(model->snapshot().catalog.entries.begin(), model->snapshot().catalog.entries.end(),
                          [](const SkillEntry& entry) { return entry.slug == "alpha"; }));
}

// While a preview runs the status line says what is happening: a local folder is copied, only a remote
// address is downloaded.
TEST_F(ModelSources, TheWorkingLineSaysALocalFolderIsCopiedAndARemoteAddressDownloaded) {
  struct Case {
    QString address;
    QString line;
  };
  const QString copying = u"正在复制并扫描本机文件夹中的技能，不会运行其中的脚本"_s;
  const QString downloading = u"正在下载并扫描技能，不会运行仓库脚本"_s;
  // A plain path, a home path after leading spaces and a file URL all count as local. None of the
  // five addresses can be previewed, so each run must end in failure after its working line was
  // shown.
  const std::vector<Case> cases = {
      {QString::fromStdString((homes.temp / "missing").string()), copying},
      {u"  ~/missing-folder"_s, copying},
      {u"file:///missing-folder"_s, copying},
      // An address the core refuses before any network use: the line is set before the task runs.
      {u"not-an-address"_s, downloading},
      {u"https://"_s, downloading},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.address.toStdString());
    // The lines as they are said: a refusal may replace the working line before the call has returned.
    QStringList said;
    // The direct connection runs the lambda inside the emitting call, so each line is stored at
    // the moment it is set. Reading actionMessage afterwards would give only the last one.
    const QMetaObject::Connection listening = QObject::connect(
        model.get(), &AppModel::actionMessageChanged, model.get(),
        [&] { said.append(model->actionMessage().key()); }, Qt::DirectConnection);
    QFuture<bool> preview = model->previewSource(test.address, std::nullopt, std::nullopt);
    EXPECT_FALSE(drain(preview));
    // The lambda holds a reference to said, which ends with this round of the loop while the model
    // lives on, so the connection has to be cut here.
    QObject::disconnect(listening);
    ASSERT_FALSE(said.isEmpty());
    // The first line said is the one for the work; the message about the failure follows it.
    EXPECT_EQ(said.front(), test.line);
  }
}

TEST_F(ModelSources, ReplacingAPreviewPutsTheNewOneFirstAndFailuresKeepTheList) {
  const SourcePreviewRecord first = previewed();
  const fs::path other = homes.temp / "other";
  // This skill sits directly below the source folder, not under .agents/skills, and it is found
  // there as well.
  testing::writeFile(other / "beta/SKILL.md", testing::skillDocument("beta"));
  ASSERT_TRUE(drain(model->previewSource(QString::fromStdString(other.string()), std::nullopt, std::nullopt)));
  const SourcePreviewRecord second = model->sourcePreviews().front();
  ASSERT_EQ(model->sourcePreviews().size(), 2u);

  // The last argument names the preview to replace. The list goes from [second, first] to [new,
  // second]: the size stays 2, and the new record has an id of its own even though the source is
  // the same.
  ASSERT_TRUE(drain(model->previewSource(QString::fromStdString(sourceFolder().string()), std::nullopt, first.id)));
  ASSERT_EQ(model->sourcePreviews().size(), 2u);
  EXPECT_NE(model->sourcePreviews().front().id, first.id);
  EXPECT_EQ(model->sourcePreviews()[1].id, second.id);
  EXPECT_EQ(model->selectedPreviewID(), model->sourcePreviews().front().id);

  // List and selection are copied before the failing call, since the model's own list is what that
  // call could change.
  const std::vector<SourcePreviewRecord> before = model->sourcePreviews();
  const auto selected = model->selectedPreviewID();
  EXPECT_FALSE(drain(model->previewSource(QString::fromStdString((homes.temp / "nowhere").string()),
                                          std::nullopt, std::nullopt)));
  EXPECT_FALSE(model->isWorking());
  EXPECT_EQ(model->sourcePreviews(), before);
  EXPECT_EQ(model->selectedPreviewID(), selected);
  EXPECT_NE(model->actionMessage().key(), u"正在下载并扫描技能，不会运行仓库脚本"_s)
      << "the progress message gives way to the failure";
}

TEST_F(ModelSources, RemovingAPreviewMovesTheSelectionOnlyWhenItWasSelected) {
  const SourcePreviewRecord a = previewed();
  const fs::path other = homes.temp / "other";
  testing::writeFile(other / "beta/SKILL.md", testing::skillDocument("beta"));
  ASSERT_TRUE(drain(model->previewSource(QString::fromStdString(other.string()), std::nullopt, std::nullopt)));
  const SourcePreviewRecord b = model->sourcePreviews().front();  // [b, a], b selected

  // With b selected, removing a must leave the selection as it is. Removing b afterwards empties
  // the list, so there is nothing left to select.
  model->setSelectedPreviewID(b.id);
  model->removeSourcePreview(a.id);
  EXPECT_EQ(model->selectedPreviewID(), b.id);
  EXPECT_EQ(model->actionMessage().key(), u"已移除来源及搜索条目；已部署的技能版本保留"_s);
  model->removeSourcePreview(b.id);
  EXPECT_TRUE(model->sourcePreviews().empty());
  EXPECT_EQ(model->selectedPreviewID(), std::nullopt);
  // Removal also deletes the cached copy on disk, not just the entry in the list.
  EXPECT_FALSE(fs::exists(homes.dataRoot() / "cache/sources" / b.id.string()));
}

TEST_F(ModelSources, ACandidateImportsIntoTheLibraryAndAChangedOneIsRefused) {
  const SourcePreviewRecord preview = previewed();
  ASSERT_EQ(preview.candidates.size(), 1u);
  const SourceSkillCandidate& candidate = preview.candidates.front();
  EXPECT_EQ(candidate.path, ".agents/skills/alpha");
  // Copied before the import, so that the list can be compared in full afterwards.
  const std::vector<SourcePreviewRecord> previews = model->sourcePreviews();

  // This query would hide the imported skill, so the import has to clear it for the new selection
  // to be visible.
  model->setQuery(u"zzz"_s);
  const std::optional<SourceSkillImportDraft> draft = drain(model->prepareSourceSkillImport(preview.id, candidate.path));
  ASSERT_TRUE(draft.has_value()) << model->sourceImportError().value_or(QString()).toStdString();
  EXPECT_FALSE(model->isWorking());
  // Synchronising the source has already put a skill with the slug alpha into the library, so the
  // draft is given another slug before it is imported.
  SourceSkillImportDraft renamed = *draft;
  renamed.slug = "alpha-copy";
  ASSERT_TRUE(drain(model->importSourceSkill(renamed)));
  EXPECT_FALSE(model->isWorking());
  EXPECT_TRUE(model->query().isEmpty());
  ASSERT_TRUE(model->selectedSkillID().has_value());
  // Only the end of the id is compared, so the test does not depend on what the library puts in
  // front of the slug.
  EXPECT_TRUE(model->selectedSkillID()->endsWith(u"alpha-copy"_s));
  EXPECT_EQ(model->actionMessage().key(), u"已加入技能库 %@；可到项目页选择并预览变更"_s);
  EXPECT_EQ(model->actionMessage().arguments().at(0).raw(), u"alpha-copy"_s);
  EXPECT_FALSE(model->sourceImportError().has_value());
  EXPECT_EQ(model->sourcePreviews(), previews) << "a candidate's import does not re-read the sources";
  EXPECT_TRUE(model->importedSkillID(preview, candidate).has_value());

  // The change is made in the preview's cached copy, and in a file other than SKILL.md. The
  // candidate no longer matches what was previewed, so it is refused even though its skill
  // document is the same.
  testing::writeFile(checkout(preview) / candidate.path / "notes.md", "Changed.\n");
  EXPECT_FALSE(drain(model->prepareSourceSkillImport(preview.id, candidate.path)).has_value());
  EXPECT_EQ(model->sourceImportError(), UserFacingText::error(SourceSkillImportError::changed()));
  EXPECT_FALSE(model->isWorking());
}

TEST_F(ModelSources, AnImportedSkillIsFoundOnlyForTheSameCommit) {
  const SourcePreviewRecord preview = previewed();
  const SourceSkillCandidate candidate = preview.candidates.front();
  const std::optional<QString> found = model->importedSkillID(preview, candidate);
  ASSERT_TRUE(found.has_value()) << "the synchronised library skill came from this candidate";

  // The copy differs in the commit alone, so the missing match shows that the same path in the
  // same source is not enough.
  SourcePreviewRecord otherCommit = preview;
  otherCommit.resolvedCommit = std::string(40, 'f');
  EXPECT_EQ(model->importedSkillID(otherCommit, candidate), std::nullopt);

  // Query and section are set so that the skill would be out of sight, and showLibrarySkill has to
  // undo both and load the document.
  model->setQuery(u"nothing matches"_s);
  model->setSection(NavigationItem::sources);
  model->showLibrarySkill(*found);
  EXPECT_TRUE(model->query().isEmpty());
  EXPECT_EQ(model->selectedSkillID(), found);
  EXPECT_EQ(model->section(), NavigationItem::skills);
  EXPECT_FALSE(model->selectedSkillDocument().isEmpty());
  // The skills section is already open for the second call, so no change of section may be
  // announced.
  QSignalSpy section(model.get(), &AppModel::sectionChanged);
  model->showLibrarySkill(*found);
  EXPECT_TRUE(section.isEmpty());
}

TEST_F(ModelSources, InstalledSkillsAreScannedAndCollectedOnTheModelsPool) {
  // The hosts' shared skill folder lies in LUMARC_HOME, the hosts' home.
  const fs::path agents = homes.home() / ".lumarc/.agents";
  testing::writeFile(agents / "skills/gamma/SKILL.md", testing::skillDocument("gamma"));
  const fs::path extra = homes.temp / "extra";
  testing::writeFile(extra / "delta/SKILL.md", testing::skillDocument("delta"));
  // Taken before the scan so that the later comparison covers both the scan and the import:
  // neither may alter the hosts' own folder.
  const testing::TreeSnapshot before = testing::TreeSnapshot::of(agents);

  // The extra folder is searched in addition to the hosts' shared one, and its skill lies directly
  // below it.
  QFuture<std::optional<std::vector<InstalledSkillObservation>>> scanning = model->scanInstalledSkills({extra});
  EXPECT_TRUE(model->isWorking());
  EXPECT_FALSE(drain(model->importInstalledSkills({})));  // refused while the scan runs
  const std::optional<std::vector<InstalledSkillObservation>> scan = drain(scanning);
  EXPECT_FALSE(model->isWorking());
  ASSERT_TRUE(scan.has_value());
  std::vector<InstalledSkillObservation> chosen;
  // The scan may also report skills that cannot be imported, so those are left out. The two that
  // remain are gamma and delta.
  for (const InstalledSkillObservation& item : *scan) {
    if (item.canImport()) chosen.push_back(item);
  }
  ASSERT_EQ(chosen.size(), 2u);

  ASSERT_TRUE(drain(model->importInstalledSkills(chosen)));
  EXPECT_FALSE(model->isWorking());
  EXPECT_EQ(model->actionMessage().key(), u"已收录本机技能；原安装保持原样，可勾选技能后启用到 AI 工具"_s);
  EXPECT_FALSE(model->sourcePreviews().empty()) << "the local import is listed as a source";
  EXPECT_TRUE(fs::exists(homes.dataRoot() / "sources/local-imports"));
  EXPECT_EQ(testing::TreeSnapshot::of(agents), before);

  // A second scan must recognise what was just imported, in the hosts' folder and in the extra one
  // alike.
  const auto again = drain(model->scanInstalledSkills({extra}));
  ASSERT_TRUE(again.has_value());
  for (const InstalledSkillObservation& item : *again) EXPECT_TRUE(item.collected) << item.path;
}

TEST_F(ModelSources, TheCommandLineOfAServerRowNeverShowsObservedArguments) {
  // The expected text for collapsed arguments is Chinese, so the language is fixed for the length
  // of the test.
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  // The observation carries the number of arguments, here 3, and not their text.
  MCPObservedServer server(MCPHost::codex, MCPConfigurationScope::user, "docs", "stdio", "npx", 3, {},
                           "/tmp/config.toml", false);
  MCPConfigurationInspection inspection;
  inspection.servers = {server};
  model->setMcpConfigInspections({inspection});
  MCPServerRecord row;
  // The shared id is what ties the row to its observation, so it must be taken from the server.
  row.id = server.id();
  row.command = "npx";
  // These arguments would show up in the preview if it used the row's own list for an observed
  // server.
  row.args = {"--token", "secret"};

  struct Case {
    int argumentCount;
    bool observed;
    QString expected;
  };
  // Observed with 3 arguments, the row shows the count in place of the text; observed with 0, it
  // shows the bare command although the row has arguments. Without an observation, the row's
  // arguments are written out.
  for (const Case& c : {Case{3, true, u"npx <3 个参数已收起>"_s}, Case{0, true, u"npx"_s},
                        Case{0, false, u"npx --token secret"_s}}) {
    server.argumentCount = c.argumentCount;
    // The inspection holds a copy of the server, so the changed count has to be put in again
    // before the model gets it.
    inspection.servers = {server};
    model->setMcpConfigInspections(c.observed ? std::vector{inspection} : std::vector<MCPConfigurationInspection>{});
    EXPECT_EQ(model->mcpCommandPreview(row), c.expected);
  }

  PluginInventoryRecord plugin;
  plugin.pluginID = "lint";
  // The name contains markup characters on purpose: the message argument must keep them exactly as
  // they are in its raw text.
  plugin.name = "Lint <b>";
  model->inspectPlugin(plugin);
  EXPECT_EQ(model->selectedPluginID(), QString::fromStdString(plugin.id()));
  EXPECT_EQ(model->actionMessage().key(), u"已展开 %@ 的组件清单"_s);
  EXPECT_EQ(model->actionMessage().arguments().at(0).raw(), u"Lint <b>"_s);
}

}  // namespace
}  // namespace lumarc
