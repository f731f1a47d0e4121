/*
 * Builds the widget that shows what loading a preset would change against the project's current
 * draft. The preview arrives already computed: its id lists are grouped by category and kind of
 * change, and the code here only counts them, turns each id into a title and detail through
 * resolve(), and lays them out. A summary card with the totals stays above a scroll area that
 * holds the reasons for a refusal, if there are any, and one section per category. The caller owns
 * the expansion flags, which the sections read when built and write whenever the user opens or
 * closes a retained group.
 */
#include "LumarcApp/Views/PresetSelection/PresetChangeReview.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <set>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Each kind gets its label, symbol and colour from lookOf(), which the summary totals and the rows
// share.
enum class ChangeKind { added, updated, retained, removed };
enum class Category { skills, plugins, mcp, instructions };

struct KindLook {
  QString label;
  QString symbol;
  AdaptiveColor tone;
};

// The last kind is returned after the switch rather than inside it, so every path returns a value
// while the switch still names all enumerators and has no default to hide a new one.
KindLook lookOf(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return {L10n::text(u"新增"_s), u"plus.circle"_s, AppColor::positive};
    case ChangeKind::updated:
      return {L10n::text(u"更新"_s), u"arrow.triangle.2.circlepath"_s, AppColor::accentText};
    case ChangeKind::retained:
      return {L10n::text(u"保留"_s), u"checkmark.circle"_s, SystemColor::secondary};
    case ChangeKind::removed:
      break;
  }
  return {L10n::text(u"移除"_s), u"minus.circle"_s, AppColor::accentText};
}

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Both wrapping and selectable, because names, details and ids may be long and are worth copying.
TokenLabel* wrapped(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent) {
  auto* label = new TokenLabel(text, font, color, parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The rounded frame of the summary card.
class SummaryCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colours are resolved against the palette at each paint, so a repaint after a change of
    // appearance picks up the new ones without any stored state.
    fillRounded(painter, QRectF(rect()), 8, AppColor::surface.in(palette()));
    strokeRoundedInside(painter, QRectF(rect()), 8, 1, AppColor::border.in(palette()));
  }
};

struct Shown {
  QString title;
  QString detail;
};

// Turns an id into display texts by walking the list of its category. For plugins and MCP servers
// the preset is searched before the project's draft: an updated entry found in both shows the
// preset's data, and one that only the draft still holds, as a removed one may be, is found in the
// second list. It runs once per row and keeps nothing between calls.
Shown resolve(const AppModel& model, const PresetRecord& preset, const ProjectRecord& project,
              Category category, const std::string& id) {
  const AppSnapshot& snapshot = model.snapshot();
  switch (category) {
    case Category::skills:
      for (const SkillEntry& entry : snapshot.catalog.entries) {
        // As the skill chooser names it: its name, then its source as the user knows it.
        if (entry.id == id) return {utf8(entry.slug), utf8(SkillSourceAddresses(model).of(entry))};
      }
      break;
    case Category::instructions:
      for (const TemplateRecord& fragment : snapshot.templates) {
        if (fragment.id != id) continue;
        // One purpose sentence is exchanged for another wording before translation. Only an exact
        // match of the whole text is exchanged; any other purpose goes on unchanged.
        QString purpose = utf8(fragment.purpose);
        if (purpose == u"把协作约定放进每个项目的受管块。"_s)
          purpose = u"把协作规则用于项目，只更新鸾匣维护的部分。"_s;
        // The title of a local fragment is shown as written, while the others serve as keys for
        // the translation.
        return {fragment.isLocal ? utf8(fragment.title) : L10n::text(utf8(fragment.title)),
                L10n::text(purpose)};
      }
      break;
    case Category::plugins:
      for (const auto* list : {&preset.plugins, &project.draftPlugins}) {
        for (const PresetPluginReference& reference : *list) {
          if (reference.id() != id) continue;
          // The start of the manifest digest helps to tell two versions of one plugin apart. Ten
          // characters are shown, and substr() gives the whole text if the digest is shorter.
          return {utf8(reference.name), QString::fromUtf8(displayName(reference.host)) + u" · "_s +
                                            L10n::text(QString::fromUtf8(displayName(reference.scope))) +
                                            u" · "_s + utf8(reference.manifestDigest.substr(0, 10))};
        }
      }
      break;
    case Category::mcp:
      for (const auto* list : {&preset.mcpServers, &project.draftMCPServers}) {
        for (const MCPConfigurationDraft& draft : *list) {
          // The ids in the preview are compared with presetID(), so a lookup by any other field of
          // the draft would miss.
          if (draft.presetID() != id) continue;
          return {utf8(draft.name), QString::fromUtf8(displayName(draft.host)) + u" · "_s +
                                        L10n::text(QString::fromUtf8(displayName(draft.scope))) + u" · "_s +
                                        utf8(draft.transport)};
        }
      }
      break;
  }
  // Reached when nothing in the category matches, for instance a skill that has left the catalog.
  // The row still appears, with the raw id as both title and detail, so no change is silently
  // dropped from the review.
  return {utf8(id), utf8(id)};
}

QWidget* changeRow(const Shown& shown, ChangeKind kind, const std::string& id, QWidget* parent) {
  const KindLook look = lookOf(kind);
  auto* row = new QWidget(parent);
  // The id stays reachable in the name and the tooltip even where the row shows a friendlier
  // title.
  row->setObjectName(u"presets.change."_s + utf8(id));
  row->setToolTip(utf8(id));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  line->addWidget(new SymbolView(look.symbol, AppFont::secondary().pixelSize(), look.tone, row), 0,
                  Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  QFont title = AppFont::secondary();
  title.setWeight(QFont::Medium);
  texts->addWidget(wrapped(shown.title, title, AppColor::ink, row));
  texts->addWidget(wrapped(shown.detail, AppFont::metadata(), SystemColor::secondary, row));
  line->addLayout(texts, 1);
  line->addSpacing(8);
  line->addWidget(new TokenLabel(look.label, AppFont::metadata(), look.tone, row), 0, Qt::AlignTop);
  return row;
}

// Added, updated and removed entries are listed openly, in that order, and retained ones go into a
// collapsible group, so that the real changes are not buried under what stays. The expanded flag
// is kept by reference beyond this call and must outlive the returned widget.
QWidget* section(const AppModel& model, const PresetRecord& preset, const ProjectRecord& project,
                 const QString& title, const PresetDraftPreview::Changes& changes, Category category,
                 const QString& suffix, bool& expanded, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  stack->addWidget(new TokenLabel(title, AppFont::semibold(AppFont::body()), AppColor::ink, box));
  // Captures by reference, which is fine only because it is called within this function and never
  // stored. The target widget and layout are parameters, as the retained rows go into the group's
  // content and not into the section itself.
  const auto rows = [&](const std::vector<std::string>& ids, ChangeKind kind, QWidget* into,
                        QVBoxLayout* layout) {
    for (const std::string& id : ids)
      layout->addWidget(changeRow(resolve(model, preset, project, category, id), kind, id, into));
  };
  rows(changes.added, ChangeKind::added, box, stack);
  rows(changes.updated, ChangeKind::updated, box, stack);
  rows(changes.removed, ChangeKind::removed, box, stack);
  if (!changes.retained.empty()) {
    // Made without a parent, like the title label below, and handed to the DisclosureGroup.
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(10);
    rows(changes.retained, ChangeKind::retained, content, list);
    auto* group = new DisclosureGroup(
        new TokenLabel(L10n::tr(LocalizedText(u"保留 %@ 项"_s, {changes.retained.size()})),
                       AppFont::secondary(), SystemColor::secondary),
        content, box);
    group->setObjectName(u"presets.retained."_s + suffix);
    // Set before the connection is made, so that restoring the state does not report back as a
    // user's change.
    group->setExpanded(expanded);
    QObject::connect(group, &DisclosureGroup::expandedChanged, group,
                     [&expanded](bool open) { expanded = open; });
    stack->addWidget(group);
  }
  // Shown only if all four lists are empty; a section with nothing but retained entries already
  // has its group to show.
  if (changes.added.empty() && changes.updated.empty() && changes.removed.empty() &&
      changes.retained.empty()) {
    stack->addWidget(
        new TokenLabel(L10n::text(u"未包含条目"_s), AppFont::secondary(), SystemColor::secondary, box));
  }
  return box;
}

// Explains a refusal in three steps: a general headline, the component issues as sentences, then
// the bare ids of the skills and instructions concerned.
QWidget* validationBlock(const PresetDraftPreview& preview, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(u"presets.selection.validation"_s);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  auto* headline =
      new SymbolLabel(u"exclamationmark.circle"_s,
                      L10n::text(u"部分技能或规则暂不可用，或存在重名，请核对下方提示后重试。"_s),
                      AppFont::secondary(), SystemColor::red, block);
  // On one line the English sentence would widen the whole list past the area's edge.
  headline->setWordWrap(true);
  stack->addWidget(headline);
  for (const std::string& issue : preview.componentIssues) {
    stack->addWidget(wrapped(L10n::text(utf8(issue)), AppFont::secondary(), SystemColor::red, block));
  }
  // The set merges the three lists: with b unavailable and both a and b in conflict, a and b are
  // each shown once, in sorted order. The issues above are not merged this way.
  std::set<std::string> ids(preview.unavailableSkillIDs.begin(), preview.unavailableSkillIDs.end());
  ids.insert(preview.unavailableInstructionIDs.begin(), preview.unavailableInstructionIDs.end());
  ids.insert(preview.conflictingSkillIDs.begin(), preview.conflictingSkillIDs.end());
  QFont code = AppFont::code();
  code.setPixelSize(AppFont::metadata().pixelSize());
  for (const std::string& id : ids) stack->addWidget(wrapped(utf8(id), code, SystemColor::red, block));
  return block;
}

// The pointer to member chooses which list to count, so one function serves several kinds: two
// added skills and one added MCP server give 3 for the added list.
std::size_t total(const PresetDraftPreview& preview,
                  std::vector<std::string> PresetDraftPreview::Changes::*list) {
  return (preview.skills.*list).size() + (preview.instructions.*list).size() +
         (preview.plugins.*list).size() + (preview.mcpServers.*list).size();
}

}  // namespace

// One entry in any of the four lists is enough. They are the same lists that validationBlock()
// prints, so a new reason for refusal has to be added in both places, or the block would appear
// without naming it.
bool refusesLoading(const PresetDraftPreview& preview) {
  return !preview.unavailableSkillIDs.empty() || !preview.unavailableInstructionIDs.empty() ||
         !preview.conflictingSkillIDs.empty() || !preview.componentIssues.empty();
}

// Gives the titles that the removed rows show, through the same resolve(), in the order of the
// sections. An id that cannot be resolved appears as itself, and equal titles are not merged.
QStringList removedNames(const AppModel& model, const PresetRecord& preset, const ProjectRecord& project,
                         const PresetDraftPreview& preview) {
  QStringList names;
  // Holds pointers into the caller's preview, which is enough because they are used only within
  // this call.
  const std::array<std::pair<const PresetDraftPreview::Changes*, Category>, 4> parts = {
      std::pair{&preview.skills, Category::skills}, std::pair{&preview.plugins, Category::plugins},
      std::pair{&preview.mcpServers, Category::mcp},
      std::pair{&preview.instructions, Category::instructions}};
  for (const auto& [changes, category] : parts) {
    for (const std::string& id : changes->removed)
      names.append(resolve(model, preset, project, category, id).title);
  }
  return names;
}

// The texts are translated here and nothing listens for later changes, so a new preview or
// language needs a new review. The expansion must outlive the returned widget; passing the same
// one again reopens the groups the user had open.
QWidget* makePresetChangeReview(const AppModel& model, const PresetRecord& preset,
                                const ProjectRecord& project, const PresetDraftPreview& preview,
                                RetainedExpansion& expansion, QWidget* parent) {
  auto* review = new QWidget(parent);
  auto* stack = new QVBoxLayout(review);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);

  auto* summary = new SummaryCard(review);
  summary->setObjectName(u"presets.selection.summary"_s);
  auto* card = new QVBoxLayout(summary);
  card->setContentsMargins(12, 12, 12, 12);
  card->setSpacing(8);
  card->addWidget(
      new TokenLabel(L10n::text(u"与当前草稿比较"_s), AppFont::metadata(), SystemColor::secondary, summary));
  auto* totals = new QHBoxLayout;
  totals->setSpacing(18);
  // The updated total is summed from plugins and MCP servers alone; the other three run over all
  // four categories through total().
  const std::array<std::pair<ChangeKind, std::size_t>, 4> counts = {
      std::pair{ChangeKind::added, total(preview, &PresetDraftPreview::Changes::added)},
      std::pair{ChangeKind::updated, preview.plugins.updated.size() + preview.mcpServers.updated.size()},
      std::pair{ChangeKind::retained, total(preview, &PresetDraftPreview::Changes::retained)},
      std::pair{ChangeKind::removed, total(preview, &PresetDraftPreview::Changes::removed)}};
  QFont countFont = AppFont::secondary();
  countFont.setWeight(QFont::Medium);
  for (const auto& [kind, count] : counts) {
    const KindLook look = lookOf(kind);
    // A kind with no entries stays in the line but in the secondary colour, so the four totals
    // keep their places and the ones that matter stand out.
    auto* label = new SymbolLabel(
        look.symbol, L10n::tr(LocalizedText(u"%@ %@"_s, {LocalizedText(lookOf(kind).label), count})),
        countFont, count == 0 ? SystemColor::secondary : look.tone, summary);
    label->setObjectName(u"presets.selection.total"_s);
    totals->addWidget(label);
  }
  totals->addStretch(1);
  card->addLayout(totals);
  stack->addWidget(summary);

  auto* content = new FittingColumn;
  auto* area = new QVBoxLayout(content);
  area->setContentsMargins(0, 0, 6, 0);
  area->setSpacing(18);
  // Put first in the scrolling column, so that the reasons are in view before any of the changes.
  if (refusesLoading(preview)) area->addWidget(validationBlock(preview, content));
  // One row of the table below: what section() needs for a category, with a pointer to the
  // caller's flag so that the section writes to the original and not to a copy.
  struct Part {
    QString title;
    const PresetDraftPreview::Changes* changes;
    Category category;
    QString suffix;
    bool* expanded;
  };
  const std::array<Part, 4> parts = {
      Part{L10n::text(u"技能"_s), &preview.skills, Category::skills, u"skills"_s, &expansion.skills},
      Part{L10n::text(u"插件"_s), &preview.plugins, Category::plugins, u"plugins"_s, &expansion.plugins},
      Part{L10n::text(u"MCP 服务"_s), &preview.mcpServers, Category::mcp, u"mcp"_s, &expansion.mcp},
      Part{L10n::text(u"AGENTS 片段"_s), &preview.instructions, Category::instructions, u"rules"_s,
           &expansion.rules}};
  for (std::size_t index = 0; index < parts.size(); ++index) {
    // Dividers go between sections only: four sections get three.
    if (index > 0) area->addWidget(new Divider(content));
    const Part& part = parts[index];
    area->addWidget(section(model, preset, project, part.title, *part.changes, part.category, part.suffix,
                            *part.expanded, content));
  }
  area->addStretch(1);
  auto* scroll = new QScrollArea(review);
  scroll->setObjectName(u"presets.selection.changes"_s);
  plainScrolling(*scroll);
  scroll->setWidget(content);
  // Has to follow setWidget(), which switches the fill on; turned off earlier, it would be on
  // again and cover the background behind the review.
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // The scroll area takes all the spare height, so the summary above keeps its own and stays in
  // view while the changes scroll.
  stack->addWidget(scroll, 1);
  return review;
}

}  // namespace lumarc
