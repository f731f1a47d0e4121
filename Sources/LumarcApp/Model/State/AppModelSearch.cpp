#include "LumarcApp/Model/State/AppModel.hpp"

// The derived state the reloads and the page operations share: the skill search and its selection, the
// pending changes of a project, and the pending plans.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/State/SkillSearchRanking.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kValidLockStatus = "valid";

// The managed block the draft asks for: the bodies of its fragments in draft order (an unknown fragment is
// left out, a repeated one repeats), joined as the planner writes them.
std::string expectedRuleBody(const std::vector<std::string>& fragments,
                             const std::vector<TemplateRecord>& templates) {
  std::vector<std::pair<std::string, std::string>> bodies;
  for (const std::string& fragment : fragments) {
    const auto found = std::find_if(templates.begin(), templates.end(), [&](const TemplateRecord& candidate) {
      return candidate.id == fragment;
    });
    if (found != templates.end()) bodies.emplace_back(found->id, found->body);
  }
  return ProjectRuleBlocks::ruleBody(bodies);
}

// The text the skill search looks for in each entry, as matchingSkills reads the typed query.
std::string searchNeedle(std::string_view query) {
  return text::lowercased(text::trimWhitespaceAndNewlines(query));
}

std::int64_t symmetricDifferenceSize(const std::set<std::string>& left, const std::set<std::string>& right) {
  std::int64_t count = 0;
  auto a = left.begin();
  auto b = right.begin();
  while (a != left.end() && b != right.end()) {
    if (*a < *b) {
      ++count;
      ++a;
    } else if (*b < *a) {
      ++count;
      ++b;
    } else {
      ++a;
      ++b;
    }
  }
  return count + std::distance(a, left.end()) + std::distance(b, right.end());
}

}  // namespace

const std::vector<SkillEntry>& AppModel::filteredSkills() const {
  assertOnModelThread();
  if (skillSearch_ && skillSearch_->current) return skillSearch_->entries;
  const std::string query = query_.toStdString();
  // The search keeps the entries whose text contains the needle, so the matches of a needle that contains
  // the previous one are among the previous matches; their order is worked out again for the new needle.
  std::string needle = searchNeedle(query);
  const bool narrows =
      skillSearch_ && !skillSearch_->needle.empty() && needle.find(skillSearch_->needle) != std::string::npos;
  std::vector<SkillEntry> entries = nameMatchesFirst(
      matchingSkills(narrows ? skillSearch_->entries : snapshot_.catalog.entries, query, std::nullopt,
                     sourceOrigins_),
      query, snapshot_.catalog.entries);
  skillSearch_ = SkillSearch{std::move(needle), std::move(entries)};
  return skillSearch_->entries;
}

void AppModel::updateQuery(const QString& text) {
  setQuery(text);
  const std::vector<SkillEntry>& shown = filteredSkills();
  if (selectedSkillID_) {
    const std::string selected = selectedSkillID_->toStdString();
    const bool stillShown = std::any_of(shown.begin(), shown.end(),
                                        [&](const SkillEntry& entry) { return entry.id == selected; });
    if (stillShown) return;
  }
  setSelectedSkillID(shown.empty() ? std::nullopt : std::optional(QString::fromStdString(shown.front().id)));
}

std::int64_t AppModel::draftItemCount(const ProjectRecord& project) {
  return static_cast<std::int64_t>(project.draftSkillIDs.size() + project.fragments.size() +
                                   project.draftPlugins.size() + project.draftMCPServers.size());
}

std::int64_t AppModel::pendingChangeCount(const ProjectRecord& project) const {
  return pendingChangeCount(project, nullptr);
}

std::int64_t AppModel::pendingChangeCount(const ProjectRecord& project,
                                          const ProjectInspection* inspected) const {
  assertOnModelThread();
  const std::int64_t hostFactor = std::max<std::int64_t>(1, static_cast<std::int64_t>(project.agents.size()));
  const std::int64_t skillChanges =
      symmetricDifferenceSize(project.draftSkillIDs, project.appliedSkillIDs) * hostFactor;
  const std::int64_t ruleChanges = ruleBlockMatches(project, inspected) ? 0 : hostFactor;
  const std::int64_t lockChange = project.lockStatus == kValidLockStatus ? 0 : 1;
  return skillChanges + ruleChanges + lockChange;
}

bool AppModel::ruleBlockMatches(const ProjectRecord& project, const ProjectInspection* inspected) const {
  const std::string expected = expectedRuleBody(project.fragments, snapshot_.templates);
  std::vector<ProjectDeploymentTarget> targets;
  for (const std::string& agent : canonicalAgentIDs(project.agents)) {
    if (auto target = AgentDeploymentAdapter::target(agent, kRuleBlockID))
      targets.push_back(std::move(*target));
  }
  if (targets.empty()) return false;

  // The model's own state root, so that ownership evidence is read where this model keeps it.
  std::optional<ProjectInspection> inspectedNow;
  if (inspected == nullptr) {
    try {
      inspectedNow = ProjectInspector::inspect(Path(project.path), snapshot_.catalog,
                                               std::string(kRuleBlockID), runtimePaths_.operationsRoot(),
                                               runtimePaths_.versionsRoot(), FileManager());
    } catch (const std::exception&) {
      return false;  // the rules count as pending
    }
    inspected = &*inspectedNow;
  }
  const std::map<std::string, std::string>& ruleBodies = inspected->ruleBodies;
  return std::all_of(targets.begin(), targets.end(), [&](const ProjectDeploymentTarget& target) {
    const auto body = ruleBodies.find(target.instructionsFile);
    if (expected.empty()) return body == ruleBodies.end();
    return body != ruleBodies.end() && body->second == expected;
  });
}

void AppModel::refreshPendingPlans() {
  assertOnModelThread();
  DeploymentPlanStore::Listing listing;
  try {
    listing = planStore_.listing();
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  const Date now = clock_();
  std::erase_if(listing.plans, [&](const StoredDeploymentPlan& stored) {
    return stored.approvalState == DeploymentApprovalState::applied || stored.isExpired(now);
  });
  // Set first: a list drawn anew for the plans already shows which of them can no longer be approved.
  ChangedPlanMap changed;
  for (const StoredDeploymentPlan& stored : listing.plans) {
    if (std::optional<PlanMismatch> mismatch = planMismatchOf(stored)) changed.emplace(stored.id().string(), *mismatch);
  }
  setChangedPlans(std::move(changed));
  setPendingPlans(std::move(listing.plans));
  // The plans that can be read are still shown; the ones that cannot are named.
  if (!listing.unreadable.empty()) setActionMessage(UserFacingText::unreadablePlans(listing.unreadable));
}

}  // namespace lumarc
