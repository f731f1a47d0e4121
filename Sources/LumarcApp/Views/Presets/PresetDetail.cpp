/*
 * Builds the read-only page for one preset: a summary card with three action buttons, and a card
 * with one section per component kind. Skills and rule fragments are stored in the preset as ids
 * and are looked up in the model's snapshot, with a visible fallback when an id is not found;
 * plugins and MCP connections are described from the preset's own data. Everything is built in the
 * constructor and the shown code updates nothing later, so a changed preset needs a new widget.
 * The buttons only emit signals and leave the work to their receiver.
 */
#include "LumarcApp/Views/Presets/PresetDetail.hpp"

#include <QBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetComponentText.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// The count is passed in and not taken from the rows, so it tells how many items the preset names,
// including ids that can no longer be found. Zero gets its own wording instead of a number.
QWidget* componentHeader(PresetComponent component, std::size_t count, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new SymbolLabel(symbolName(component), L10n::text(titleKey(component)), AppFont::heading(),
                                 AppColor::ink, header));
  row->addStretch(1);
  const QString counted = count == 0 ? L10n::text(u"未包含条目"_s)
                                     : L10n::tr(LocalizedText(u"%@ 条"_s, {static_cast<qint64>(count)}));
  row->addWidget(new TokenLabel(counted, AppFont::metadata(), SystemColor::secondary, header));
  return header;
}

// Shared by the skill, plugin and MCP sections. The detail label gets a fixed object name, by
// which the skills section finds it again to change what it copies.
QWidget* componentRow(const QString& first, const QString& second, QWidget* parent) {
  auto* entry = new QWidget(parent);
  auto* lines = new QVBoxLayout(entry);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  QFont medium = AppFont::secondary();
  medium.setWeight(QFont::Medium);
  auto* title = new TokenLabel(first, medium, AppColor::ink, entry);
  title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  title->setWordWrap(true);
  lines->addWidget(title);
  // The second line is mostly an identifier without spaces (a source's id runs past 70 characters): cut in
  // the middle and copied whole, it never widens the card past the page.
  auto* detail = new IdentifierLabel(second, AppFont::metadata(), SystemColor::secondary, entry);
  detail->setObjectName(u"presets.componentDetail"_s);
  lines->addWidget(detail);
  return entry;
}

// Returns one of two widgets: a plain red label with the id when no template has it, or a
// collapsible entry whose title opens the rule's body, with the purpose always visible below. The
// two use different object name prefixes, so a missing rule can be told from a present one.
QWidget* fragmentEntry(const std::string& id, const std::vector<TemplateRecord>& templates, QWidget* parent) {
  const auto found = std::find_if(templates.begin(), templates.end(),
                                  [&](const TemplateRecord& record) { return record.id == id; });
  if (found == templates.end()) {
    auto* missing = new TokenLabel(QString::fromStdString(id), AppFont::secondary(), SystemColor::red, parent);
    missing->setObjectName(u"presets.rule.missing."_s + QString::fromStdString(id));
    return missing;
  }
  auto* entry = new QWidget(parent);
  auto* lines = new QVBoxLayout(entry);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  auto* title = new TokenLabel(displayedTemplateTitle(*found), AppFont::secondary(), AppColor::ink);
  auto* body = new TokenLabel(QString::fromStdString(found->body), AppFont::code(), AppColor::ink);
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->setContentsMargins(0, 8, 0, 0);
  auto* group = new DisclosureGroup(title, body, entry);
  group->setObjectName(u"presets.rule.details."_s + QString::fromStdString(id));
  lines->addWidget(group);
  auto* purpose = new TokenLabel(displayedTemplatePurpose(*found), AppFont::secondary(), SystemColor::secondary, entry);
  purpose->setWordWrap(true);
  lines->addWidget(purpose);
  return entry;
}

}  // namespace

// Reads the preset and the model only while it runs. The stretch at the end takes up spare height,
// so the cards stay at the top at their own size.
PresetDetail::PresetDetail(const PresetRecord& preset, const AppModel& model, QWidget* parent)
    : QWidget(parent) {
  setObjectName(u"presets.detail"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(makeSummary(preset));
  column->addWidget(makeComponents(preset, model));
  column->addStretch(1);
}

QWidget* PresetDetail::makeSummary(const PresetRecord& preset) {
  auto* card = new SurfaceCard(true, this);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  auto* name = new TokenLabel(displayedPresetName(preset), AppFont::semibold(AppFont::title()), AppColor::ink, card);
  name->setObjectName(u"presets.detail.name"_s);
  name->setWordWrap(true);
  titleRow->addWidget(name, 1);
  // The revision is short: it keeps its whole text and the name wraps instead.
  auto* badge = StatusBadge::fixed(L10n::tr(LocalizedText(u"版本 %@"_s, {preset.revision})), BadgeTone::accent, card);
  titleRow->addWidget(badge, 0, Qt::AlignTop);
  stack->addLayout(titleRow);
  const QString description = displayedPresetDescription(preset);
  // An empty description adds no label, which would otherwise leave an extra gap of 12 between the
  // title and the buttons.
  if (!description.isEmpty()) {
    auto* text = new TokenLabel(description, AppFont::body(), SystemColor::secondary, card);
    text->setObjectName(u"presets.detail.description"_s);
    text->setWordWrap(true);
    stack->addWidget(text);
  }

  auto* choose = new ActionButton(L10n::text(u"用于项目…"_s), ActionButton::Style::prominent, {}, card);
  choose->setObjectName(u"presets.chooseProject"_s);
  auto* edit = new ActionButton(L10n::text(u"编辑预设"_s), ActionButton::Style::plain, {}, card);
  edit->setObjectName(u"presets.edit"_s);
  auto* duplicate = new ActionButton(L10n::text(u"复制为新预设"_s), ActionButton::Style::plain, {}, card);
  duplicate->setObjectName(u"presets.duplicate"_s);
  // On one line while they fit, carried over to the next otherwise: never a button alone on its line while
  // the one after it would fit beside it.
  auto* actions = new QWidget(card);
  actions->setObjectName(u"presets.actions"_s);
  auto* flow = new FlowLayout(10, actions);
  // The order of this list is the order on screen and also the order in which the buttons wrap.
  for (ActionButton* button : {choose, edit, duplicate}) flow->addWidget(button);
  stack->addWidget(actions);
  // Clicks are passed on as signals of this widget, so it needs no access to a project or an
  // editor.
  connect(choose, &QPushButton::clicked, this, &PresetDetail::chooseProjectRequested);
  connect(edit, &QPushButton::clicked, this, &PresetDetail::editRequested);
  connect(duplicate, &QPushButton::clicked, this, &PresetDetail::duplicateRequested);
  return card;
}

QWidget* PresetDetail::makeComponents(const PresetRecord& preset, const AppModel& model) {
  const AppSnapshot& snapshot = model.snapshot();
  auto* card = new SurfaceCard(false, this);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(18);
  // Adds one section to the card: divider, header, then the rows that `addEntries` puts into the
  // holder. Skills gets no divider, so it has to be added first; the four calls below then give
  // three dividers, one between each pair of neighbours. The callback runs before section returns,
  // so capturing locals by reference is fine.
  const auto section = [&](PresetComponent component, std::size_t count, auto&& addEntries) {
    if (component != PresetComponent::skills) stack->addWidget(new Divider(card));
    auto* holder = new QWidget(card);
    holder->setObjectName(u"presets.section."_s + QString::fromUtf8(rawValue(component)));
    auto* lines = new QVBoxLayout(holder);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    lines->addWidget(componentHeader(component, count, holder));
    addEntries(*lines, holder);
    stack->addWidget(holder);
  };
  const auto& entries = snapshot.catalog.entries;
  // Built once for the card and used for every skill row, rather than once per row.
  const SkillSourceAddresses sources(model);
  section(PresetComponent::skills, preset.skills.size(), [&](QVBoxLayout& lines, QWidget* holder) {
    for (const std::string& id : preset.skills) {
      const auto found = std::find_if(entries.begin(), entries.end(), [&](const SkillEntry& entry) { return entry.id == id; });
      const QString fallback = QString::fromStdString(id);
      if (found == entries.end()) {
        // A skill missing from the catalog still gets a row, with its id on both lines, so the
        // rows agree with the count in the header.
        lines.addWidget(componentRow(fallback, fallback, holder));
        continue;
      }
      QWidget* row = componentRow(QString::fromStdString(found->slug),
                                  QString::fromStdString(sources.of(*found)), holder);
      // The library id is not shown; the source line's menu copies it.
      // Found by its name: an IdentifierLabel has no meta-object of its own, so a search by type alone would take
      // any label of the row.
      if (auto* source = row->findChild<IdentifierLabel*>(u"presets.componentDetail"_s)) {
        // The new name sets the line apart from the details of plugins and connections, which keep
        // the general one. It can change only after the search, which relies on the old name.
        source->setObjectName(u"presets.skillSource"_s);
        // What is shown and what is copied differ here: the line displays the source, and copying
        // gives the skill's id from the preset.
        source->setCopiedIdentifier(fallback);
      }
      lines.addWidget(row);
    }
  });
  section(PresetComponent::plugins, preset.plugins.size(), [&](QVBoxLayout& lines, QWidget* holder) {
    // No lookup is needed, because the reference carries its own name, host, scope and digest. The
    // row therefore says what the preset asks for and not whether the plugin is installed.
    for (const PresetPluginReference& plugin : preset.plugins) {
      lines.addWidget(componentRow(QString::fromStdString(plugin.name), pluginReferenceDetail(plugin), holder));
    }
  });
  section(PresetComponent::mcp, preset.mcpServers.size(), [&](QVBoxLayout& lines, QWidget* holder) {
    // Uses the draft stored in the preset, so the row shows its name, host, scope and transport
    // without consulting the snapshot.
    for (const MCPConfigurationDraft& server : preset.mcpServers) {
      lines.addWidget(componentRow(QString::fromStdString(server.name), mcpDraftDetail(server), holder));
    }
  });
  section(PresetComponent::instructions, preset.instructionFragments.size(), [&](QVBoxLayout& lines, QWidget* holder) {
    // Fragments are stored as ids only, so each is matched against the snapshot's templates, in
    // the order the preset lists them.
    for (const std::string& id : preset.instructionFragments) lines.addWidget(fragmentEntry(id, snapshot.templates, holder));
  });
  return card;
}

}  // namespace lumarc
