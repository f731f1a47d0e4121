#pragma once

// A hand edit inside the managed rules of a project, and the preview the window refuses for it: the red stop
// under the page that names AGENTS.md.

#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

// A line written by hand inside the managed block of `agents`.
inline void editInsideTheBlock(const std::filesystem::path& agents) {
  std::string text = readFile(agents);
  const std::size_t end = text.find("<!-- lumarc:end");
  ASSERT_NE(end, std::string::npos);
  text.insert(end, "Edited by hand.\n");
  writeFile(agents, text);
}

// The project's folder "alpha" with the writer skill and a rule fragment applied, then a line written by hand
// inside the managed block of AGENTS.md and a preview refused for it.
inline void refuseForAHandEdit(ProjectsWindowRig& rig) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(QStringLiteral("projects.addProject"));
  rig.model().toggleSkill(rig.skill);
  rig.model().toggleInstructionID("base-zh");
  rig.click(QStringLiteral("projects.previewChanges"));
  ASSERT_NE(rig.sheet(), nullptr);
  confirmApproval(*rig.sheet());
  editInsideTheBlock(rig.folder("alpha") / "AGENTS.md");
  rig.click(QStringLiteral("projects.previewChanges"));
  ASSERT_EQ(rig.sheet(), nullptr) << "the preview was refused";
}

}  // namespace lumarc::testing
