/*
 * Fills a test's home folders with long, lifelike content and starts a model over it, so that
 * views can be tried with demanding text. The constructor does all the work in a fixed order:
 * skill collections, server configurations and one library skill go to disk, then the model starts
 * and previews the collections. Only then can the project and the preset draw on the catalog, and
 * the selections come last because they look up records made by the earlier steps. Failed
 * expectations are reported to the running test and do not stop the construction.
 */
#include "LumarcAppViewsTests/TestSupport/RealContent.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

namespace {

namespace fs = std::filesystem;

// Only writeCollection() reads the folder; skillText() uses just the name and description, so the
// library skill can leave it empty.
struct SkillFile {
  std::string folder;  // inside the collection
  std::string name;
  std::string description;
};

// The header lies between two "---" lines. writeOwnLicence() searches for the closing one, so its
// form must stay as it is here.
std::string skillText(const SkillFile& skill) {
  return "---\nname: " + skill.name + "\ndescription: " + skill.description +
         "\n---\n# " + skill.name + "\n\nFollow the steps below before you change anything.\n";
}

void writeCollection(const fs::path& root, const std::vector<SkillFile>& skills, const std::string& licence) {
  for (const SkillFile& skill : skills) {
    writeFile(root / skill.folder / "SKILL.md", skillText(skill));
    writeFile(root / skill.folder / "references" / "checklist.md", "- Read the whole diff first.\n");
  }
  // An empty licence means a collection with no LICENSE file at its root.
  if (!licence.empty()) writeFile(root / "LICENSE", licence);
}

// Call it after writeCollection() with the folder of a skill written there: it replaces that
// SKILL.md, and the other order would lose the licence line.
void writeOwnLicence(const fs::path& folder, const SkillFile& skill) {
  std::string text = skillText(skill);
  // The opening "---" starts the text with no newline before it, so the search lands on the
  // closing one and the licence becomes the last header field. If nothing matched, insert() would
  // throw.
  text.insert(text.find("\n---\n"), "\nlicense: Proprietary. LICENSE.txt has complete terms");
  writeFile(folder / "SKILL.md", text);
  writeFile(folder / "LICENSE.txt", "© 2025 Anthropic, PBC. All rights reserved.\n\nUse of these materials is governed "
                                    "by your agreement with the publisher.\n");
}

// The folder under `parent` whose path has exactly `length` characters, named from `stem`.
fs::path pathOfLength(const fs::path& parent, const std::string& stem, std::size_t length) {
  // Joining with an empty name adds the trailing separator, so it is counted too. With a parent of
  // 40 characters `used` is 41; for a length of 90 the 22-character stem grows to 33, 44 and 55,
  // and is then cut to 49, since 41 + 49 = 90. `length` must be greater than `used`, or the
  // unsigned subtraction below wraps round.
  const std::size_t used = (parent / "").string().size();
  std::string name = stem;
  while (name.size() + used < length) name += "-collection";
  // The cut may fall inside a suffix, or inside the stem when little room is left.
  name.resize(length - used);
  return parent / name;
}

}  // namespace

// The fatal ASSERT_ macros return from a void function and cannot stand in a constructor, which is
// why the steps that need them are methods of their own. Such a return ends only its own step; the
// next ones still run.
RealContent::RealContent() {
  longSource_ = pathOfLength(homes_.temp.path(), "community-agent-skills", kSourcePathLength);
  writeSources();
  // One server is started by a command and the other reached by a URL, so both forms occur; the
  // JSON file below has one of each as well.
  writeFile(homes_.home() / ".codex" / "config.toml",
            "model = \"gpt-5-codex\"\n\n"
            "[mcp_servers.playwright-browser-automation]\ncommand = \"npx\"\n"
            "args = [\"-y\", \"@playwright/mcp@latest\", \"--browser\", \"chromium\", \"--headless\"]\n\n"
            "[mcp_servers.github-enterprise]\n"
            "url = \"https://api.githubcopilot.example.com/mcp/enterprise/readonly/v1\"\n"
            "bearer_token_env_var = \"GITHUB_ENTERPRISE_TOKEN\"\n");
  writeFile(homes_.claudeUserFile(), R"({
  "mcpServers": {
    "filesystem-project-documents": {"type": "stdio", "command": "npx",
      "args": ["-y", "@modelcontextprotocol/server-filesystem", "/srv/shared/project-documents/2026"],
      "env": {"FILESYSTEM_ROOT": "/srv/shared/project-documents"}},
    "sentry-issues": {"type": "http", "url": "https://mcp.sentry.example.com/organizations/acme/mcp"}
  }
}
)");
  // Saved through the store directly, because the model does not exist yet.
  SkillLibraryStore(homes_.paths().libraryRoot())
      .save(SkillEditorDraft("release-notes-from-merged-pull-requests",
                             skillText({"", "release-notes-from-merged-pull-requests",
                                        "Drafts release notes from the pull requests merged since the last tag, "
                                        "grouped by area, with links and the people who made them."}),
                             std::nullopt),
            std::nullopt);
  model_ = homes_.model(std::nullopt);
  // The previews must come before fillProject(), which looks in the catalog for one skill of
  // longSource_ and one of obra-superpowers.
  for (const fs::path& source : {homes_.temp / "anthropics-skills", homes_.temp / "obra-superpowers", longSource_}) {
    EXPECT_TRUE(drain(model_->previewSource(QString::fromStdString(source.string()), std::nullopt, std::nullopt)))
        << source;
  }
  fillProject();
  savePreset();
  model_->refreshMCPConfigurations();
  model_->refreshPlugins();
  selectEverything();
}

// Uses longSource_, so that path must be set first. The three collections hold 4, 4 and 3 skills,
// more than the seven that savePreset() takes.
void RealContent::writeSources() {
  writeCollection(
      longSource_,
      {{std::string("skills/frontend/") + kLongSkillName, kLongSkillName,
        "Reviews a change for keyboard access, focus order, colour contrast and screen-reader names, and lists "
        "what to mend before it ships."},
       {"skills/frontend/react-best-practices", "vercel-react-best-practices",
        "Performance and structure rules for React and Next.js code: data fetching, bundle size, rendering."},
       {"skills/backend/postgres-migrations", "postgres-migration-safety",
        "Checks schema migrations for locks, long rewrites and missing rollbacks."},
       {"skills/writing/changelog", "keep-a-changelog", "Writes changelog entries in the Keep a Changelog format."}},
      "MIT License\n\nCopyright (c) 2026 The community\n");
  writeCollection(homes_.temp / "anthropics-skills",
                  {{"document-skills/pdf", "pdf", "Reads, fills and merges PDF documents."},
                   {"document-skills/xlsx", "xlsx", "Builds spreadsheets with formulas and charts."},
                   {"mcp-builder", "mcp-builder", "Guides the building of a high-quality MCP server."},
                   {"webapp-testing", "webapp-testing", "Tests local web applications with a real browser."}},
                  "Apache License\nVersion 2.0, January 2004\n");
  // As in public collections: a skill that reserves all rights in its header and its own licence file, under a
  // root licence that does not cover it.
  writeOwnLicence(longSource_ / "skills/frontend" / kLongSkillName,
                  {std::string("skills/frontend/") + kLongSkillName, kLongSkillName,
                   "Reviews a change for keyboard access, focus order, colour contrast and screen-reader names, and "
                   "lists what to mend before it ships."});
  writeOwnLicence(homes_.temp / "anthropics-skills/document-skills/pdf",
                  {"document-skills/pdf", "pdf", "Reads, fills and merges PDF documents."});
  // The last argument is an empty licence, so this collection has none at all, unlike the two
  // above.
  writeCollection(homes_.temp / "obra-superpowers",
                  {{"skills/test-driven-development", "test-driven-development",
                    "Write the failing test first, watch it fail, then write the code that makes it pass."},
                   {"skills/verification-before-completion", "verification-before-completion",
                    "Run the checks and read their output before saying the work is done."},
                   {"skills/systematic-debugging", "systematic-debugging",
                    "Find the root cause before proposing a fix."}},
                  {});
}

void RealContent::fillProject() {
  const fs::path folder = homes_.temp / "projects" / "customer-portal-web";
  fs::create_directories(folder);
  EXPECT_TRUE(model_->registerProject(folder));
  ASSERT_FALSE(model_->projects().empty());
  // The toggles below are given no project, so the choice is made before them.
  model_->setSelectedProjectID(QString::fromStdString(model_->projects().front().id));
  int drafted = 0;
  for (const SkillEntry& entry : model_->snapshot().catalog.entries) {
    if (entry.slug == kLongSkillName || entry.slug == "test-driven-development") {
      model_->toggleSkill(entry);
      ++drafted;
    }
  }
  // Exactly two: a count of 1 means that a source did not reach the catalog, and 3 that a slug
  // occurs twice.
  EXPECT_EQ(drafted, 2);
  ASSERT_FALSE(model_->snapshot().templates.empty());
  model_->toggleInstructionID(model_->snapshot().templates.front().id);
}

// Takes the first seven skills and the first three fragments, whatever they are, so the preset's
// content follows the catalog's order.
void RealContent::savePreset() {
  PresetEditorDraft draft;
  draft.name = "Frontend review essentials for web teams";
  draft.description =
      "Accessibility, React performance and test-first habits for the web team's projects, with the base rules.";
  for (const SkillEntry& entry : model_->snapshot().catalog.entries) {
    if (draft.skills.size() < 7) draft.skills.insert(entry.id);
  }
  for (const TemplateRecord& fragment : model_->snapshot().templates) {
    if (draft.instructions.size() < 3) draft.instructions.insert(fragment.id);
  }
  // 7 + 3 = 10; with only six skills in the catalog the sum would be 9 and the check would fail
  // here, not later in a view.
  EXPECT_EQ(draft.skills.size() + draft.instructions.size(), 10u);
  EXPECT_TRUE(model_->savePreset(draft));
  // Kept for selectEverything(), which therefore has to run after this.
  presetID_ = draft.id;
}

// Each selection needs an id found in the model's records; where nothing matches, the selection is
// left as it was.
void RealContent::selectEverything() {
  model_->setSelectedPresetID(QString::fromStdString(presetID_));
  for (const SourcePreviewRecord& preview : model_->sourcePreviews()) {
    // For this local source the record's URL is compared with the plain folder path, so the two
    // must be spelled alike.
    if (preview.canonicalURL == longSource_.string()) model_->setSelectedPreviewID(preview.id);
  }
  for (const SkillEntry& entry : model_->snapshot().catalog.entries) {
    if (entry.slug == kLongSkillName) model_->setSelectedSkillID(QString::fromStdString(entry.id));
  }
  // front() on an empty list is undefined, hence the check here and for the fragments below.
  if (!model_->mcpServers().empty()) model_->setSelectedMCPID(QString::fromStdString(model_->mcpServers().front().id));
  if (!model_->snapshot().templates.empty())
    model_->setSelectedTemplateID(QString::fromStdString(model_->snapshot().templates.front().id));
}

}  // namespace lumarc::testing
