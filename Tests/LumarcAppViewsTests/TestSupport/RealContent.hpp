#pragma once

// A model filled the way a user's first week fills it, with texts as long as real ones: three synchronised
// skill collections (one at a path of 60 characters, one with a licence file, folders nested two deep, a skill
// in each of two that reserves all rights in a licence of its own), a
// personal skill whose name has 40 characters, a project with a drafted skill and rule fragment, a preset of
// ten items, MCP servers of both hosts with long commands and addresses. Every page is pictured over it, so
// that what a page cuts with real content shows, not only what it cuts with test names.

#include <filesystem>
#include <memory>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"

namespace lumarc::testing {

class RealContent {
 public:
  static constexpr std::size_t kSourcePathLength = 60;
  // The personal skill's name: 40 characters, no space to wrap at.
  static constexpr const char* kLongSkillName = "frontend-accessibility-review-checklists";

  // Writes the content and starts the model over it (built-in presets and rule fragments included); fails
  // the running test when a source does not synchronise.
  RealContent();

  AppModel& model() { return *model_; }
  const ModelHomes& homes() const { return homes_; }
  // The collection at a path of kSourcePathLength characters.
  const std::filesystem::path& longSource() const { return longSource_; }

  // Selects what each page shows in its detail: the long source, the ten-item preset, the long-named skill,
  // the project, the first MCP server and rule fragment.
  void selectEverything();

 private:
  void writeSources();
  void fillProject();
  void savePreset();

  ModelHomes homes_;
  std::filesystem::path longSource_;
  std::unique_ptr<AppModel> model_;
  std::string presetID_;
};

}  // namespace lumarc::testing
