/*
 * Turns the editor's draft and the model's records into widget trees, one builder per kind of
 * preset component. A builder returns a parentless widget that the caller must place, and it reads
 * the draft while building, so what is on screen is a picture of the draft at that moment. Clicks
 * go back through the copied actions, as small edits applied to the current draft. An edit that
 * changes which rows or pickers exist asks for a rebuild, while one that a check box already shows
 * does not. Skill rows past the first screenful are added from the event loop afterwards.
 */
#include "LumarcApp/Views/Presets/PresetEditorSections.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <set>

#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetComponentText.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Compared exactly with a skill's integrity text; any other value leaves the row usable.
constexpr std::string_view kBlocked = "blocked";

// Takes the font by value, so the shared style passed in keeps its own weight.
QFont medium(QFont font) {
  font.setWeight(QFont::Medium);
  return font;
}

// Installs the layout on the section, so widgets added to the column later become the section's
// children and go when it goes.
QVBoxLayout* sectionColumn(QWidget* section) {
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(14);
  return column;
}

// The key is itself the Chinese text, looked up at the time of the call; a language change
// therefore needs the section built again.
TokenLabel* note(const QString& key, QWidget* parent, AdaptiveColor color = SystemColor::secondary) {
  auto* label = new TokenLabel(L10n::text(key), AppFont::secondary(), color, parent);
  label->setWordWrap(true);
  return label;
}

// Auto-default is off because Enter in a dialog could otherwise press one of these buttons, such
// as a row's remove button, while the user is typing elsewhere.
QPushButton* plainButton(const QString& key, QWidget* parent) {
  auto* button = new QPushButton(buttonText(L10n::text(key)), parent);
  button->setAutoDefault(false);
  return button;
}

// A check box whose label is a column of lines under it, since a check box's own text is one line; an
// optional one-line detail (an identifier) goes under the lines as it is.
QCheckBox* checkRow(const QString& objectName, bool checked, const std::vector<TokenLabel*>& lines,
                    QVBoxLayout& column, QWidget* parent, TokenLabel* detail = nullptr) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto* box = new QCheckBox(row);
  box->setObjectName(objectName);
  // Set before the box is returned, so the callers' toggled handlers, connected afterwards, do not
  // take the initial state for an edit.
  box->setChecked(checked);
  line->addWidget(box, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  for (TokenLabel* label : lines) {
    // The callers create these labels without a parent; from here the row owns them.
    label->setParent(row);
    label->setWordWrap(true);
    texts->addWidget(label);
  }
  if (detail != nullptr) {
    detail->setParent(row);
    texts->addWidget(detail);
  }
  line->addLayout(texts, 1);
  // The box has no text of its own, so a screen reader gets the first line as its name. The check
  // for an empty list guards front().
  if (!lines.empty()) box->setAccessibleName(lines.front()->text());
  column.addWidget(row);
  return box;
}

// An MCP connection's row: AppColor::surface in a rounded rectangle of radius 8.
class SurfaceRow : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The colour is resolved from the palette at each paint, so a palette change needs no stored
  // brush to be updated.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    fillRounded(painter, QRectF(rect()), 8, AppColor::surface.in(palette()));
  }
};

// Compares host and plugin id, leaving out scope and manifest digest. Callers that need the exact
// saved version test the digest as well; callers that edit the draft leave it out, so that picking
// one version replaces another of the same plugin.
bool sameScopelessPlugin(const PresetPluginReference& reference, const PluginInventoryRecord& record) {
  return reference.host == record.host && reference.pluginID == record.pluginID;
}

}  // namespace

PresetPluginReference presetPluginReference(const PluginInventoryRecord& record) {
  // Stands for any host other than claudeCode, even when the record carries a scope of its own.
  PluginLifecycleScope scope = PluginLifecycleScope::user;
  if (record.host == MCPHost::claudeCode) {
    const std::string text = record.scope.value_or("project");
    scope = text == "user" ? PluginLifecycleScope::user
            : text == "local" ? PluginLifecycleScope::local
                              : PluginLifecycleScope::project;
  }
  return PresetPluginReference(record, scope);
}

namespace {

constexpr std::size_t kFirstSkillRows = 40;  // more than a sheet shows at once
// With 250 matches, 40 rows are made at once, then batches for indexes 40 to 139, 140 to 239 and
// 240 to 249.
constexpr std::size_t kSkillRowBatch = 100;

// A skill named as the skill chooser names it: its name and its source as the user knows it; the library id
// only where it is copied.
void addSkillRow(const SkillEntry& skill, const std::string& source, bool chosen,
                 const PresetEditorSectionActions& actions, QVBoxLayout& column, QWidget* section) {
  const bool blocked = skill.integrity == kBlocked;
  auto* name =
      new TokenLabel(QString::fromStdString(skill.slug), medium(AppFont::secondary()), AppColor::ink);
  name->setObjectName(u"presets.editor.skillName"_s);
  std::vector<TokenLabel*> lines = {name};
  if (blocked) lines.push_back(new TokenLabel(L10n::text(u"暂不可用"_s), AppFont::metadata(), SystemColor::red));
  // The source as the user knows it, cut in the middle; its menu copies the library id, which is not shown.
  auto* address = new IdentifierLabel(QString::fromStdString(source), AppFont::metadata(), SystemColor::secondary);
  address->setObjectName(u"presets.editor.skillSource"_s);
  address->setCopiedIdentifier(QString::fromStdString(skill.id));
  QCheckBox* box = checkRow(u"presets.editor.skill."_s + QString::fromStdString(skill.id), chosen, lines,
                            column, section, address);
  // A blocked skill that is already in the draft keeps a working box so that it can be taken out;
  // one that is not in the draft cannot be ticked.
  box->setEnabled(!blocked || chosen);
  // The id and the actions are captured by value because the click comes long after this
  // function's arguments are gone. With the box as context, the connection ends with the row.
  QObject::connect(box, &QCheckBox::toggled, box, [box, blocked, id = skill.id, actions](bool checked) {
    // This inner lambda borrows checked and id by reference, which holds because the sheet runs
    // the edit before change returns. No rebuild is asked for: the box already shows the new
    // state, and a rebuild would throw away all rows of a long list.
    actions.change([&](PresetEditorDraft& edited) {
      if (checked) edited.skills.insert(id);
      else edited.skills.erase(id);
    }, false);
    // Once unticked, a blocked skill cannot come back.
    if (blocked && !checked) box->setEnabled(false);
  });
}

// The matching skills with the sources the rows name them by.
struct SkillMatches {
  // The two vectors run in parallel: sources[i] belongs to skills[i], so neither may be sorted or
  // filtered alone.
  std::vector<SkillEntry> skills;
  std::vector<std::string> sources;
};

// Adds the rows from `next` on in batches, one batch per turn of the event loop, before the final stretch;
// the rows of a section that is gone are never made.
void addSkillRowsLater(QWidget* section, QVBoxLayout* column, std::shared_ptr<const SkillMatches> matches,
                       std::set<std::string> chosen, std::size_t next, PresetEditorSectionActions actions) {
  // The section is the context object, so Qt drops the queued call if the section is destroyed
  // first; that is also what keeps the captured column pointer valid whenever the body runs. The
  // chosen set is a copy from build time, which still fits because boxes toggled meanwhile belong
  // to rows already made.
  QMetaObject::invokeMethod(
      section,
      [=] {
        // Clamped to the list, so the last batch may be short: with 250 matches and next at 240,
        // end is 250 rather than 340.
        const std::size_t end = std::min(matches->skills.size(), next + kSkillRowBatch);
        for (std::size_t index = next; index < end; ++index) {
          const SkillEntry& skill = matches->skills[index];
          // addSkillRow appends to the column it is given, which would put the row below the final
          // stretch. A layout of its own per row lets it be inserted at a chosen place instead.
          auto* holder = new QVBoxLayout;
          addSkillRow(skill, matches->sources[index], chosen.contains(skill.id), actions, *holder, section);
          // The last item is the stretch. With 40 rows and the stretch, count is 41 and the new
          // row goes in at 40, after the existing rows and before the stretch, so the order of the
          // matches is kept.
          column->insertLayout(column->count() - 1, holder);
        }
        // Posts the next batch instead of looping, so input and painting get a turn in between.
        // The chain ends once end reaches the number of matches.
        if (end < matches->skills.size()) addSkillRowsLater(section, column, matches, chosen, end, actions);
      },
      Qt::QueuedConnection);
}

}  // namespace

// Filters the library by the search text, builds the first rows directly and leaves the others to
// addSkillRowsLater. Typing in the search field makes a new section, and the pending batches of
// the old one die with it.
QWidget* presetSkillsSection(const AppModel& model, const PresetEditorDraft& draft, const QString& search,
                             const PresetEditorSectionActions& actions) {
  auto* section = new QWidget;
  section->setObjectName(u"presets.editor.section.skills"_s);
  QVBoxLayout* column = sectionColumn(section);
  SkillMatches found{matchingSkills(model.snapshot().catalog.entries, search.toStdString(), std::nullopt,
                                    model.sourceOrigins()),
                     {}};
  const SkillSourceAddresses addresses(model);
  found.sources.reserve(found.skills.size());
  // All the sources are worked out now, including those of rows made later, because the batches
  // keep neither the model nor this address helper.
  for (const SkillEntry& skill : found.skills) found.sources.push_back(addresses.of(skill));
  // The lists are moved into one shared, constant object: the batches pass a pointer along instead
  // of copying the skills on each turn. found must not be read after this.
  const auto matches = std::make_shared<const SkillMatches>(std::move(found));
  if (matches->skills.empty()) column->addWidget(note(u"没有匹配的技能"_s, section));
  // The first screenful now; a long library follows while the sheet is already on screen.
  const std::size_t first = std::min(matches->skills.size(), kFirstSkillRows);
  for (std::size_t index = 0; index < first; ++index) {
    const SkillEntry& skill = matches->skills[index];
    addSkillRow(skill, matches->sources[index], draft.skills.contains(skill.id), actions, *column, section);
  }
  // Must be in place before the later rows are scheduled, since they are inserted just before the
  // column's last item.
  column->addStretch(1);
  if (first < matches->skills.size())
    addSkillRowsLater(section, column, matches, draft.skills, first, actions);
  return section;
}

// Goes over two lists in turn: first the inventory, with a box per plugin and a scope picker under
// the chosen ones, then the draft, for references whose exact version the inventory lacks. A saved
// reference thus shows either as a ticked box or as an orange row.
QWidget* presetPluginsSection(const AppModel& model, const PresetEditorDraft& draft,
                              const PresetEditorSectionActions& actions) {
  auto* section = new QWidget;
  section->setObjectName(u"presets.editor.section.plugins"_s);
  QVBoxLayout* column = sectionColumn(section);
  column->addWidget(note(u"选择要保存的插件版本。用于项目时，再预览并批准安装或启用。"_s, section));
  const std::vector<PluginInventoryRecord>& plugins = model.plugins();
  if (plugins.empty()) column->addWidget(note(u"还没有发现插件，请先到「插件」查看本机插件。"_s, section));
  for (const PluginInventoryRecord& record : plugins) {
    // The digest has to match too. If the draft holds digest A of a plugin and the inventory has
    // digest B, the box stays unticked and the reference turns up among the orange rows below.
    const auto reference = std::find_if(draft.plugins.begin(), draft.plugins.end(), [&](const PresetPluginReference& chosen) {
      return sameScopelessPlugin(chosen, record) && chosen.manifestDigest == record.manifestDigest;
    });
    const bool selected = reference != draft.plugins.end();
    // Without a version, the first ten characters of the manifest digest stand in, so that two
    // unversioned builds can still be told apart.
    const QString version = record.version ? QString::fromStdString(*record.version)
                                           : QString::fromStdString(record.manifestDigest).left(10);
    QStringList components;
    for (const std::string& component : record.components) components.append(QString::fromStdString(component));
    QCheckBox* box = checkRow(
        u"presets.editor.plugin."_s + QString::fromStdString(record.id()), selected,
        {new TokenLabel(QString::fromStdString(record.name), medium(AppFont::secondary()), AppColor::ink),
         new TokenLabel(QString::fromUtf8(displayName(record.host)) + u" · "_s + version, AppFont::metadata(),
                        SystemColor::secondary),
         new TokenLabel(components.join(u" · "_s), AppFont::metadata(), SystemColor::secondary)},
        *column, section);
    box->setToolTip(QString::fromStdString(record.pluginID));
    // The record is copied because the model's list may be replaced while the section is on
    // screen.
    QObject::connect(box, &QCheckBox::toggled, section, [record, actions](bool checked) {
      actions.change([&](PresetEditorDraft& edited) {
        // Clears any reference to this plugin, whatever its version or scope, before adding the
        // new one, so ticking leaves exactly one. With digest A saved and B in the inventory,
        // ticking drops A and stores B, and the orange row goes too. The rebuild is needed because
        // the scope picker comes and goes with the tick.
        std::erase_if(edited.plugins, [&](const PresetPluginReference& chosen) { return sameScopelessPlugin(chosen, record); });
        if (checked) edited.plugins.push_back(presetPluginReference(record));
      }, true);
    });
    // Past this point reference points at a real entry of the draft; for an unticked plugin it is
    // the end iterator and must not be read.
    if (!selected) continue;
    auto* scope = new QComboBox(section);
    scope->setObjectName(u"presets.editor.pluginScope."_s + QString::fromStdString(record.id()));
    // Codex is offered the user scope alone, in line with what presetPluginReference gives it when
    // ticked.
    const std::vector<PluginLifecycleScope> options =
        record.host == MCPHost::codex ? std::vector{PluginLifecycleScope::user}
                                      : std::vector(kAllPluginLifecycleScopes.begin(), kAllPluginLifecycleScopes.end());
    for (const PluginLifecycleScope option : options) {
      scope->addItem(L10n::text(QString::fromUtf8(displayName(option))), static_cast<int>(option));
    }
    // Looks the scope up by its stored value, not its position, because the list differs by host.
    // A saved scope that is not on offer gives -1 and leaves the picker without a selection.
    scope->setCurrentIndex(scope->findData(static_cast<int>(reference->scope)));
    // activated comes from the user's choice and not from setCurrentIndex, so showing the saved
    // scope does not count as an edit.
    QObject::connect(scope, &QComboBox::activated, section, [scope, record, actions](int index) {
      const auto chosenScope = static_cast<PluginLifecycleScope>(scope->itemData(index).toInt());
      actions.change([&](PresetEditorDraft& edited) {
        // Searches the draft again at the time of the choice, since iterators from the build may
        // no longer hold. If the plugin has left the draft meanwhile, nothing is changed.
        const auto first = std::find_if(edited.plugins.begin(), edited.plugins.end(),
                                        [&](const PresetPluginReference& chosen) { return sameScopelessPlugin(chosen, record); });
        if (first != edited.plugins.end()) *first = PresetPluginReference(record, chosenScope);
      }, true);
    });
    auto* scopeRow = new QHBoxLayout;
    scopeRow->setContentsMargins(20, 0, 0, 0);
    auto* scopeLabel = new TokenLabel(L10n::text(u"使用范围"_s), AppFont::secondary(), AppColor::ink, section);
    scopeRow->addWidget(scopeLabel);
    scopeRow->addWidget(scope);
    scopeRow->addStretch(1);
    column->addLayout(scopeRow);
  }
  for (const PresetPluginReference& stale : draft.plugins) {
    // The same test as for the ticked boxes above, seen from the draft's side, so the two passes
    // agree on what counts as present.
    const bool available = std::any_of(plugins.begin(), plugins.end(), [&](const PluginInventoryRecord& record) {
      return sameScopelessPlugin(stale, record) && stale.manifestDigest == record.manifestDigest;
    });
    if (available) continue;
    auto* row = new QWidget(section);
    row->setObjectName(u"presets.editor.stalePlugin."_s + QString::fromStdString(stale.id()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new SymbolView(u"exclamationmark.circle"_s, 16, SystemColor::orange, row));
    line->addWidget(new TokenLabel(QString::fromStdString(stale.name), AppFont::secondary(), SystemColor::orange, row));
    line->addStretch(1);
    QPushButton* remove = plainButton(u"移除"_s, row);
    remove->setObjectName(u"presets.editor.stalePlugin.remove"_s);
    line->addWidget(remove);
    // Removes by a copied id rather than by position, so the row still names the right entry if
    // others have gone before it.
    QObject::connect(remove, &QPushButton::clicked, section, [id = stale.id(), actions] {
      actions.change([&](PresetEditorDraft& edited) {
        std::erase_if(edited.plugins, [&](const PresetPluginReference& chosen) { return chosen.id() == id; });
      }, true);
    });
    column->addWidget(row);
  }
  column->addStretch(1);
  return section;
}

// Lists the draft's own connections by position. The model is used just for the number of
// connections configured in the hosts, which is shown when the draft has none.
QWidget* presetMCPSection(const AppModel& model, const PresetEditorDraft& draft,
                          const PresetEditorSectionActions& actions) {
  auto* section = new QWidget;
  section->setObjectName(u"presets.editor.section.mcp"_s);
  QVBoxLayout* column = sectionColumn(section);
  column->addWidget(note(u"保存连接配置，用于项目时再批准写入。选择「用户」范围会影响这个 AI 工具的所有项目。"_s, section));
  if (draft.mcpServers.empty()) {
    const std::size_t configured = model.mcpServers().size();
    const QString detail =
        configured == 0 ? L10n::text(u"点「添加 MCP 服务」保存连接配置。"_s)
                        : L10n::tr(LocalizedText(
                              u"「MCP 服务」页列出的 %@ 个服务配置在 AI 工具中，不属于这个预设。点「添加 MCP 服务」把连接配置保存到预设。"_s,
                              {static_cast<qint64>(configured)}));
    auto* empty = new EmptyState(u"point.3.connected.trianglepath.dotted"_s,
                                 L10n::text(u"这个预设还没有 MCP 服务"_s), detail, section);
    empty->setObjectName(u"presets.editor.mcpEmpty"_s);
    column->addWidget(empty);
  }
  for (std::size_t index = 0; index < draft.mcpServers.size(); ++index) {
    const MCPConfigurationDraft& server = draft.mcpServers[index];
    auto* row = new SurfaceRow(section);
    row->setObjectName(u"presets.editor.mcpRow."_s + QString::fromStdString(server.presetID()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new TokenLabel(QString::fromStdString(server.name), AppFont::semibold(AppFont::secondary()),
                                    AppColor::ink, row));
    texts->addWidget(new TokenLabel(mcpDraftDetail(server), AppFont::metadata(), SystemColor::secondary, row));
    line->addLayout(texts, 1);
    QPushButton* edit = plainButton(u"编辑"_s, row);
    edit->setObjectName(u"presets.editor.mcpRow.edit"_s);
    QPushButton* remove = plainButton(u"移除"_s, row);
    remove->setObjectName(u"presets.editor.mcpRow.remove"_s);
    line->addWidget(edit, 0, Qt::AlignTop);
    line->addWidget(remove, 0, Qt::AlignTop);
    // The row stands for a position in the list, not an id, so it fits only the list it was built
    // from. That is why changes to the list ask for a rebuild.
    QObject::connect(edit, &QPushButton::clicked, section, [index, actions] { actions.editMCP(index); });
    QObject::connect(remove, &QPushButton::clicked, section, [index, actions] {
      actions.change([&](PresetEditorDraft& edited) {
        // The bound is checked at click time, as the draft may have become shorter since the row
        // was made. After entry 0 of three is removed, the old rows still hold 1 and 2 until the
        // rebuild numbers them 0 and 1.
        if (index < edited.mcpServers.size()) edited.mcpServers.erase(edited.mcpServers.begin() + static_cast<std::ptrdiff_t>(index));
      }, true);
    });
    column->addWidget(row);
  }
  column->addStretch(1);
  return section;
}

// Puts references to deleted fragments first, where they can be removed, followed by the fragments
// that exist, each with its text folded away.
QWidget* presetRulesSection(const AppModel& model, const PresetEditorDraft& draft,
                            const PresetEditorSectionActions& actions) {
  auto* section = new QWidget;
  section->setObjectName(u"presets.editor.section.instructions"_s);
  QVBoxLayout* column = sectionColumn(section);
  column->addWidget(
      note(u"选择项目要使用的规则。鸾匣只更新标记之间的内容，保留文件中的其他内容；Claude Code 使用 CLAUDE.md。"_s, section));
  const std::vector<TemplateRecord>& templates = model.snapshot().templates;
  // std::set keeps the missing ids sorted.
  for (const std::string& id : draft.instructions) {
    const bool known = std::any_of(templates.begin(), templates.end(), [&](const TemplateRecord& record) { return record.id == id; });
    if (known) continue;
    auto* row = new QWidget(section);
    row->setObjectName(u"presets.editor.missingRule."_s + QString::fromStdString(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(note(u"片段已删除，请移除引用后重新选择。"_s, row, SystemColor::red), 1);
    QPushButton* remove = plainButton(u"移除引用"_s, row);
    remove->setObjectName(u"presets.editor.missingRule.remove"_s);
    line->addWidget(remove);
    // Rebuilds, unlike the check boxes below, because the red row itself has to disappear.
    QObject::connect(remove, &QPushButton::clicked, section, [id, actions] {
      actions.change([&](PresetEditorDraft& edited) { edited.instructions.erase(id); }, true);
    });
    column->addWidget(row);
  }
  for (const TemplateRecord& record : templates) {
    const QString id = QString::fromStdString(record.id);
    auto* entry = new QWidget(section);
    auto* lines = new QVBoxLayout(entry);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    // The box goes into the entry's own layout, not the section's column, so that the disclosure
    // with the body can follow directly under it.
    QCheckBox* box = checkRow(
        u"presets.editor.rule."_s + id, draft.instructions.contains(record.id),
        {new TokenLabel(displayedTemplateTitle(record), medium(AppFont::secondary()), AppColor::ink),
         new TokenLabel(displayedTemplatePurpose(record), AppFont::secondary(), SystemColor::secondary)},
        *lines, entry);
    // Leaves the section standing: a rebuild would replace the disclosure groups along with
    // everything else in the list.
    QObject::connect(box, &QCheckBox::toggled, section, [id = record.id, actions](bool checked) {
      actions.change([&](PresetEditorDraft& edited) {
        if (checked) edited.instructions.insert(id);
        else edited.instructions.erase(id);
      }, false);
    });
    auto* body = new TokenLabel(QString::fromStdString(record.body), AppFont::code(), AppColor::ink);
    body->setWordWrap(true);
    // Lets the user select and copy from the body without being able to edit it here.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setContentsMargins(0, 8, 0, 0);
    auto* group = new DisclosureGroup(new TokenLabel(L10n::text(u"查看正文"_s), AppFont::secondary(), SystemColor::secondary),
                                      body, entry);
    group->setObjectName(u"presets.editor.rule.details."_s + id);
    group->setContentsMargins(20, 0, 0, 0);
    lines->addWidget(group);
    column->addWidget(entry);
    column->addWidget(new Divider(section));
  }
  column->addStretch(1);
  return section;
}

}  // namespace lumarc
