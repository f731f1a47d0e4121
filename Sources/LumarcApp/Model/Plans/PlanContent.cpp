/*
 * Turns a stored plan into review sections and problem lines by going through its changes one at a
 * time and picking a reader by the plan's kind. Each reader gets its text through `readVerified`,
 * which either returns what passed `VerifiedCopy` or records a problem and returns nothing; a
 * reader left with nothing adds no section. The readers share only the `PlanContent` passed by
 * reference, so sections and problems each stand in the order of the changes.
 */
#include "LumarcApp/Model/Plans/PlanContent.hpp"

#include <exception>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Plans/VerifiedCopy.hpp"
#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(const std::string& text) {
  return QString::fromUtf8(text);
}

Path stagedCopyPath(const StoredDeploymentPlan& stored, const PlannedChange& change) {
  return Path(stored.stagingPath + "/" + change.relativePath);
}

// The file a change is about, where the reviewer knows it: in the project or the host's folder.
QString targetPath(const StoredDeploymentPlan& stored, const PlannedChange& change) {
  return QString::fromStdString((Path(stored.plan.projectPath) / change.relativePath).string());
}

// Reads one file for the review; a problem is recorded, naming `shown`, and nothing is returned. `prepared`:
// the file is the plan's own copy, prepared for `shown`.
std::optional<std::string> readVerified(const Path& path, const std::optional<std::string>& hash,
                                        const LocalizedText::Argument& shown, bool prepared,
                                        const FileManager& fileManager, PlanContent& content) {
  auto read = VerifiedCopy::read(path, hash, fileManager);
  if (auto* problem = std::get_if<VerifiedCopyProblem>(&read)) {
    content.problems.append(verifiedCopyProblemLine(*problem, shown, prepared));
    return std::nullopt;
  }
  // The problem case has returned above, so the variant holds the text here and it can be moved
  // out instead of copied.
  return std::move(std::get<std::string>(read));
}

// The plan's own copy of what `change` will write.
std::optional<std::string> readPrepared(const StoredDeploymentPlan& stored, const PlannedChange& change,
                                        const LocalizedText::Argument& shown, const FileManager& fileManager,
                                        PlanContent& content) {
  return readVerified(stagedCopyPath(stored, change), change.afterHash, shown, true, fileManager, content);
}

// A change without an `afterHash` is left out, as there is no recorded hash to check a staged copy
// against. The extension is compared in lower case, so "NOTES.MD" counts as well.
bool isRuleFile(const PlannedChange& change) {
  return !change.scope && change.afterHash &&
         text::asciiLowercased(Path(change.relativePath).extension().string()) == ".md";
}

void addRuleBlocks(const StoredDeploymentPlan& stored, const PlannedChange& change,
                   const FileManager& fileManager, PlanContent& content) {
  const std::optional<std::string> text =
      readPrepared(stored, change, targetPath(stored, change), fileManager, content);
  // The problem line is already recorded by `readVerified`; adding another here would report the
  // same file twice.
  if (!text) return;
  const QString path = utf8(change.relativePath);
  std::vector<std::string> lines;
  std::vector<ManagedBlocks::BlockRange> blocks;
  // Both calls may throw on damaged markers. No section has been added by then, so such a file
  // leaves one problem line and no half-shown rules. `lines` is declared outside the try because
  // the blocks are index ranges into it.
  try {
    lines = ManagedBlocks::splitReadableLines(*text);
    blocks = ManagedBlocks::validatedBlocks(lines);
  } catch (const std::exception&) {
    content.problems.append(L10n::tr(LocalizedText(u"规则标记不完整，无法显示：%@"_s, {path})));
    return;
  }
  // Without this section a file that loses its last block would not appear in the review.
  if (blocks.empty()) {
    content.sections.push_back({L10n::tr(LocalizedText(u"写入 %@ 的受管规则"_s, {path})),
                                {L10n::text(u"此文件将不再含有鸾匣维护的规则"_s)}});
  }
  for (const ManagedBlocks::BlockRange& block : blocks) {
    PlanContentSection section{L10n::tr(LocalizedText(u"写入 %@ 的受管规则"_s, {path})), {}};
    for (std::size_t line = block.begin + 1; line < block.end; ++line) {
      // A block in a file of "\r\n" lines has them too; the line end is not shown.
      std::string_view shown = lines[line];
      if (shown.ends_with('\r')) shown.remove_suffix(1);
      section.lines.append(maskedCredentials(shown));
    }
    content.sections.push_back(std::move(section));
  }
}

void addMCPEntry(const StoredDeploymentPlan& stored, const PlannedChange& change,
                 const FileManager& fileManager, PlanContent& content) {
  const DeploymentPlan& plan = stored.plan;
  const std::string name = planMetadataValue(plan, "serverName").value_or("");
  // Only the exact value "remove" selects a removal; a missing or different action is shown as a
  // write.
  const bool removal = planMetadataValue(plan, "mcpAction") == "remove";
  // A removal shows the entry as it stands now, from the file the plan was made against.
  const QString target = targetPath(stored, change);
  const std::optional<std::string> text =
      removal ? readVerified(Path(plan.projectPath) / change.relativePath, change.beforeHash, target, false,
                             fileManager, content)
              : readPrepared(stored, change, target, fileManager, content);
  if (!text) return;
  // The extension decides the parser: ".toml" is read as Codex's form and every other name as
  // JSON.
  const bool toml = Path(change.relativePath).extension() == ".toml";
  // When the text holds no such entry, one line says so in place of the entry. That is content and
  // not a problem, so it does not change `isVerified`.
  PlanContentSection section{
      removal ? L10n::tr(LocalizedText(u"将移除的条目：%@"_s, {utf8(name)}))
              : L10n::tr(LocalizedText(u"写入后的条目：%@"_s, {utf8(name)})),
      mcpEntryLines(*text, name, toml).value_or(QStringList{L10n::text(u"文件中没有这个条目"_s)})};
  content.sections.push_back(std::move(section));
}

void addPluginCommand(const StoredDeploymentPlan& stored, const PlannedChange& change,
                      const FileManager& fileManager, PlanContent& content) {
  // The command is known to the reviewer by its plugin; its record in the staging folder is the plan's own.
  const LocalizedText shown(
      u"插件 %@ 的命令"_s,
      {utf8(planMetadataValue(stored.plan, "pluginID").value_or(change.relativePath))});
  const std::optional<std::string> bytes = readPrepared(stored, change, shown, fileManager, content);
  if (!bytes) return;
  PluginLifecycleCommand command;
  // Passing the hash check shows only that the bytes are the recorded ones, not that they decode.
  // A failure to decode is reported as an unreadable copy, which keeps the plan from counting as
  // verified.
  try {
    command = decodeStagedCommand(*bytes);
  } catch (const std::exception&) {
    content.problems.append(verifiedCopyProblemLine(VerifiedCopyProblem::unreadable, shown, true));
    return;
  }
  PlanContentSection section{L10n::text(u"将运行的命令"_s), {maskedCredentials(command.executablePath)}};
  for (const std::string& argument : command.arguments) {
    section.lines.append(L10n::tr(LocalizedText(u"参数 %@"_s, {maskedCredentials(argument)})));
  }
  content.sections.push_back(std::move(section));
}

}  // namespace

PlanContent PlanContent::of(const StoredDeploymentPlan& stored, const FileManager& fileManager) {
  PlanContent content;
  // The kind belongs to the whole plan, so it is worked out once and every change goes to the same
  // reader.
  const PlanKind kind = planKindOf(stored);
  for (const PlannedChange& change : stored.plan.changes) {
    switch (kind) {
      case PlanKind::mcp:
        addMCPEntry(stored, change, fileManager, content);
        break;
      case PlanKind::plugin:
        addPluginCommand(stored, change, fileManager, content);
        break;
      case PlanKind::project:
      case PlanKind::userLevel:
        // Other files of these plans add neither a section nor a problem; they are not read here.
        if (isRuleFile(change)) addRuleBlocks(stored, change, fileManager, content);
        break;
    }
  }
  return content;
}

}  // namespace lumarc
