/*
 * Builds a plan's title and its context line from the plan's changes and metadata. For a project
 * plan, `projectPlanParts` sorts the changed paths into name lists and notes the hosts they belong
 * to, and `projectPlanTitle` joins the lists that hold something into one sentence; the other
 * kinds use metadata or the number of changes. Titles are built as nested `LocalizedText` values
 * and rendered only in `PlanName::of`, so a caller of `titleOf` can still render them later.
 */
#include "LumarcApp/Model/Plans/PlanName.hpp"

#include <QStringList>
#include <algorithm>
#include <set>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// How many names a part spells out before it says how many there are in all.
constexpr qsizetype kNamesSpelledOut = 3;

QString utf8(const std::string& text) {
  return QString::fromUtf8(text);
}

// Names in the order first met, each once.
class NameList {
 public:
  // A skill changed for two hosts arrives here twice under one folder name; the check keeps it to
  // one mention and one in the count.
  void add(const QString& name) {
    if (!names_.contains(name)) names_.append(name);
  }
  bool empty() const { return names_.isEmpty(); }
  // The list must not be empty, since the last spelled name is read at once; `projectPlanTitle`
  // checks this first. The text is nested from the back: for A, B, C, D, E it starts with C, wraps
  // it as "B、C", then as "A、B、C", and ends as "A、B、C 等共 5 个".
  LocalizedText::Argument text() const {
    const qsizetype spelled = std::min(names_.size(), kNamesSpelledOut);
    LocalizedText::Argument joined = names_[spelled - 1];
    // The index is signed, so with a single name it starts at -1 and the loop does not run.
    for (qsizetype index = spelled - 2; index >= 0; --index) {
      joined = LocalizedText(u"%@、%@"_s, {names_[index], joined});
    }
    if (names_.size() <= kNamesSpelledOut) return joined;
    return LocalizedText(u"%@ 等共 %@ 个"_s, {joined, names_.size()});
  }

 private:
  QStringList names_;
};

// The hosts a plan reaches, in the program's order of hosts, joined.
QString hostsText(const std::set<MCPHost>& hosts) {
  QStringList names;
  for (const MCPHost host : kAllMCPHosts) {
    if (hosts.contains(host)) names.append(QString::fromUtf8(displayName(host)));
  }
  return names.join(L10n::text(u"、"_s));
}

// A missing or unknown host gives an empty set, and `PlanName::of` then leaves the hosts out of
// the context.
std::set<MCPHost> hostNamed(const std::optional<std::string>& value) {
  const std::optional<MCPHost> host = value ? parseMCPHost(*value) : std::nullopt;
  return host ? std::set<MCPHost>{*host} : std::set<MCPHost>{};
}

QString folderName(const std::string& path) {
  return utf8(Path(path).filename().string());
}

// Whether the plan leaves a managed block of `file` in place: its receipt keeps one ("<path>#<block id>").
std::optional<bool> keepsBlockOf(const DeploymentPlan& plan, const std::string& file) {
  // No receipt, or one without rule hashes, is not the same as a receipt that keeps no block: the
  // caller words the first as an update and the second as a removal.
  if (!plan.ownershipReceipt || !plan.ownershipReceipt->ruleHashes) return std::nullopt;
  // The "#" is part of the prefix, so a block of "AGENTS.md.old" does not count for "AGENTS.md".
  const std::string prefix = file + "#";
  return std::any_of(plan.ownershipReceipt->ruleHashes->begin(), plan.ownershipReceipt->ruleHashes->end(),
                     [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

struct ProjectPlanParts {
  NameList added, replaced, removed, rulesWritten, rulesRemoved, rulesUpdated;
  std::size_t otherFiles = 0;
  std::set<MCPHost> hosts;
};

ProjectPlanParts projectPlanParts(const DeploymentPlan& plan) {
  ProjectPlanParts parts;
  for (const PlannedChange& change : plan.changes) {
    if (change.scope) continue;  // the program's own records of the project
    bool known = false;
    // The loop goes on after a match, so a path that several hosts share counts for each of them.
    for (const MCPHost host : kAllMCPHosts) {
      const std::optional<ProjectDeploymentTarget> target = AgentDeploymentAdapter::target(toString(host), "");
      if (!target) continue;
      const std::string folder = target->skillsRoot + "/";
      // Only an entry directly under the skills folder is a skill: ".agents/skills/foo" gives
      // "foo", while ".agents/skills/foo/SKILL.md" has a further slash and falls through to the
      // other files.
      if (change.relativePath.starts_with(folder) && change.relativePath.find('/', folder.size()) == std::string::npos) {
        // An action other than "add" or "remove" is listed as a replacement.
        const QString slug = utf8(change.relativePath.substr(folder.size()));
        (change.action == "add" ? parts.added : change.action == "remove" ? parts.removed : parts.replaced).add(slug);
      } else if (change.relativePath == target->instructionsFile) {
        const QString file = utf8(change.relativePath);
        const std::optional<bool> kept = keepsBlockOf(plan, change.relativePath);
        (!kept ? parts.rulesUpdated : *kept ? parts.rulesWritten : parts.rulesRemoved).add(file);
      } else {
        continue;
      }
      parts.hosts.insert(host);
      known = true;
    }
    // Counted after all hosts were tried, so a file that matches none of them adds one and not one
    // per host.
    if (!known) ++parts.otherFiles;
  }
  return parts;
}

LocalizedText projectPlanTitle(const ProjectPlanParts& parts) {
  std::vector<LocalizedText> said;
  const auto say = [&said](const NameList& names, const char16_t* key) {
    if (!names.empty()) said.push_back(LocalizedText(QString::fromUtf16(key), {names.text()}));
  };
  say(parts.added, u"添加技能 %@");
  say(parts.replaced, u"更新技能 %@");
  say(parts.removed, u"移除技能 %@");
  say(parts.rulesWritten, u"写入规则到 %@");
  say(parts.rulesRemoved, u"从 %@ 移除规则");
  say(parts.rulesUpdated, u"更新 %@ 中的规则");
  if (parts.otherFiles > 0) said.push_back(LocalizedText(u"改动其他 %@ 个文件"_s, {parts.otherFiles}));
  // Each change without a scope adds a name or a file count, so nothing said means that the plan
  // has only scoped changes or none. The check also guards `back()` below.
  if (said.empty()) return LocalizedText(u"只更新鸾匣的项目记录"_s);
  // The parts are phrases of one sentence.
  LocalizedText joined = said.back();
  // Joins from the end so that each step wraps the text built so far: parts A, B, C become "B；C"
  // and then "A；(B；C)", without the brackets when shown.
  for (auto part = said.rbegin() + 1; part != said.rend(); ++part) {
    joined = LocalizedText(u"%@；%@"_s, {*part, joined});
  }
  return joined;
}

LocalizedText mcpTitle(const DeploymentPlan& plan) {
  const QString server = utf8(planMetadataValue(plan, "serverName").value_or(""));
  return planMetadataValue(plan, "mcpAction") == "remove" ? LocalizedText(u"移除 MCP 服务 %@"_s, {server})
                                                          : LocalizedText(u"写入 MCP 服务 %@"_s, {server});
}

LocalizedText pluginTitle(const DeploymentPlan& plan) {
  // The action goes in as a text of its own and the plugin's identifier as a plain string. Missing
  // metadata leaves its place empty.
  const QString action = UserFacingText::changeAction(planMetadataValue(plan, "pluginAction").value_or(""));
  return LocalizedText(u"%@插件 %@"_s,
                       {LocalizedText(action), utf8(planMetadataValue(plan, "pluginID").value_or(""))});
}

}  // namespace

LocalizedText PlanName::titleOf(const StoredDeploymentPlan& stored) {
  const DeploymentPlan& plan = stored.plan;
  switch (planKindOf(stored)) {
    case PlanKind::project:
      return projectPlanTitle(projectPlanParts(plan));
    case PlanKind::userLevel:
      return LocalizedText(u"更新全局配置（%@ 项变更）"_s, {plan.changes.size()});
    case PlanKind::mcp:
      return mcpTitle(plan);
    case PlanKind::plugin:
      return pluginTitle(plan);
  }
  // Reached only by a value outside the listed kinds; the result has no key, which `theWrite`
  // takes for a missing title.
  return LocalizedText();
}

LocalizedText PlanName::theWrite(const LocalizedText& title) {
  if (title.key().isEmpty()) return LocalizedText(u"一次写入"_s);
  return LocalizedText(u"“%@”这次写入"_s, {title});
}

PlanName PlanName::of(const StoredDeploymentPlan& stored) {
  const DeploymentPlan& plan = stored.plan;
  PlanName name;
  name.title = L10n::tr(titleOf(stored));
  // A title stands alone here: in English its first phrase begins it.
  if (!name.title.isEmpty()) name.title[0] = name.title[0].toUpper();
  // The project's folder is the starting value; the cases below replace it where the plan works
  // for the user or names a plugin scope.
  QString where = folderName(plan.projectPath);
  std::set<MCPHost> hosts;
  switch (planKindOf(stored)) {
    case PlanKind::project:
      // The paths are sorted a second time here, because `titleOf` returns only the text and not
      // the hosts.
      hosts = projectPlanParts(plan).hosts;
      break;
    case PlanKind::userLevel:
      hosts = hostNamed(planMetadataValue(plan, "globalHost"));
      where = L10n::text(u"当前用户"_s);
      break;
    case PlanKind::mcp:
      hosts = hostNamed(planMetadataValue(plan, "host"));
      if (planMetadataValue(plan, "scope") == "user") where = L10n::text(u"当前用户"_s);
      break;
    case PlanKind::plugin:
      hosts = hostNamed(planMetadataValue(plan, "pluginHost"));
      where = L10n::text(UserFacingText::metadata(planMetadataValue(plan, "pluginScope").value_or(""),
                                                  UserFacingText::MetadataField::pluginScope));
      break;
  }
  QStringList context{where};
  if (!hosts.empty()) context.append(hostsText(hosts));
  context.append(L10n::tr(LocalizedText(u"生成于 %@"_s, {L10n::date(plan.createdAt)})));
  name.context = context.join(u" · "_s);
  return name;
}

}  // namespace lumarc
