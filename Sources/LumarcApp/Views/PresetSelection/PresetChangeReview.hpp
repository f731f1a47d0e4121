#pragma once

// What loading a preset would change in a project's draft, from a PresetDraftPreview: a summary card with
// the totals (added, updated, retained, removed), then a scrolling area with the red block of problems that
// refuse loading (when there are any) and one section per category (skills, plugins, MCP connections, rule
// fragments) listing every entry that would be added, updated or removed, the retained ones in a collapsed
// disclosure ("presets.retained.<category>"). Each row resolves its id to a name and a detail; an id that
// resolves to nothing is shown as it stands.

#include <QStringList>
#include <QWidget>

#include "LumarcApp/Model/Editors/PresetDraftPreview.hpp"

namespace lumarc {

class AppModel;

// Whether the retained entries of each category are shown; owned by the sheet, kept across redraws.
struct RetainedExpansion {
  bool skills = false;
  bool plugins = false;
  bool mcp = false;
  bool rules = false;
};

// The summary card and the scrolling change area, for `preset` loaded into `project`.
QWidget* makePresetChangeReview(const AppModel& model, const PresetRecord& preset,
                                const ProjectRecord& project, const PresetDraftPreview& preview,
                                RetainedExpansion& expansion, QWidget* parent);

// The names of what loading would take out of the draft (every category, in the review's order), for the
// question asked before loading.
QStringList removedNames(const AppModel& model, const PresetRecord& preset, const ProjectRecord& project,
                         const PresetDraftPreview& preview);

// True when the preview refuses loading (the red block is shown and the load button disabled).
bool refusesLoading(const PresetDraftPreview& preview);

}  // namespace lumarc
