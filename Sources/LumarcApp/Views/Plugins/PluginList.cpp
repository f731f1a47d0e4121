/*
 * Builds the list card from the model's last scan: a heading with the count, one clickable row per
 * plugin or an empty state, and notes below. render() makes the whole body anew and is driven by
 * the model's plugin, issue, scan-root and project signals and by a language change, while
 * markSelection() only touches rows whose mark differs from the selected id. A click writes the id
 * to the model instead of marking the row, and the mark comes back through the model's signal. The
 * open or closed state of the disclosures must outlast a rebuild, so it lives in members outside
 * the body.
 */
#include "LumarcApp/Views/Plugins/PluginList.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Least width of a row's wrapping labels, so that the layout cannot squeeze them to nothing beside
// a badge.
constexpr int kNarrowestText = 60;
// Widest badge that still stands beside the texts: a size hint of 110 does, one of 111 goes under
// them.
constexpr int kBadgeWidth = 110;

QString rowSymbol(bool installed) { return installed ? u"puzzlepiece.extension"_s : u"square.stack.3d.up"_s; }

// With mono only the font family changes; size and weight stay those of the secondary font, so
// paths and sentences line up in the same groups.
TokenLabel* secondaryLine(const QString& text, AdaptiveColor color, QWidget* parent, bool mono = false) {
  QFont font = AppFont::secondary();
  if (mono) font.setFamily(AppFont::codeFamily);
  auto* label = new TokenLabel(text, font, color, parent);
  label->setWordWrap(true);
  return label;
}

// A collapsed group of selectable lines under a medium-weight title.
DisclosureGroup* linesGroup(const QString& title, const QStringList& lines, AdaptiveColor color, bool mono,
                            QWidget* parent) {
  // The weight is set on this copy of the font and used for the title alone; the lines get their
  // own font from secondaryLine().
  QFont font = AppFont::secondary();
  font.setWeight(QFont::Medium);
  auto* label = new TokenLabel(title, font, AppColor::ink, parent);
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(6);
  for (const QString& text : lines) {
    TokenLabel* line = secondaryLine(text, color, content, mono);
    // Selectable, so that a folder path can be copied from the card.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(line);
  }
  return new DisclosureGroup(label, content, parent);
}

}  // namespace

// The enabled flag is optional and is looked at only for installed records: a cached plugin gets
// the first text whatever its flag says, and an installed one without a flag gets the "to be
// confirmed" text. That check also has to come before the dereference in the last line.
QString pluginStateText(const PluginInventoryRecord& record) {
  if (!record.installed) return u"仅缓存 · 未确认安装"_s;
  if (!record.enabled) return u"已安装 · 启用状态待确认"_s;
  return *record.enabled ? u"已安装 · 已启用"_s : u"已安装 · 已停用"_s;
}

// The row badge here and the hooks count of the page both rest on this test, so a change to it
// moves both together.
bool pluginHasHooks(const PluginInventoryRecord& record) {
  return std::ranges::find(record.components, "hooks") != record.components.end();
}

// The project signal is needed besides the scan signals because the empty state words its advice
// by whether a project is chosen. Selection has a slot of its own, so that choosing a plugin does
// not rebuild the rows.
PluginList::PluginList(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"plugins.list"_s);
  setFixedWidth(320);
  contentLayout()->setSpacing(0);
  connect(&model_, &AppModel::pluginsChanged, this, &PluginList::render);
  connect(&model_, &AppModel::pluginIssuesChanged, this, &PluginList::render);
  connect(&model_, &AppModel::pluginScanRootsChanged, this, &PluginList::render);
  connect(&model_, &AppModel::selectedProjectIDChanged, this, &PluginList::render);
  connect(&model_, &AppModel::selectedPluginIDChanged, this, &PluginList::markSelection);
  render();
}

void PluginList::render() {
  // A row of the old list may be the sender of the signal that got here: it goes once that is done.
  if (body_ != nullptr) discardWidget(*body_);
  // The entries point to widgets of the discarded body, so they are dropped before anything can
  // mark them again.
  rows_.clear();
  body_ = new QWidget(this);
  auto* stack = new QVBoxLayout(body_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);
  const std::vector<PluginInventoryRecord>& plugins = model_.plugins();

  auto* top = new QHBoxLayout;
  top->addWidget(new TokenLabel(L10n::text(u"已发现的插件"_s), AppFont::heading(), AppColor::ink, body_));
  top->addStretch(1);
  // Digits of one width, so the count does not shift the heading when it changes.
  QFont digits = AppFont::secondary();
  digits.setFamily(AppFont::codeFamily);
  auto* count = new TokenLabel(QString::number(plugins.size()), digits, SystemColor::secondary, body_);
  count->setObjectName(u"plugins.count"_s);
  top->addWidget(count);
  stack->addLayout(top);

  if (plugins.empty()) {
    // With a project chosen, asking the user to choose one would send them looking for a step already done.
    const QString detail = model_.selectedProjectID().isEmpty()
                               ? L10n::text(u"请先选择项目，或在 Claude Code / Codex 中配置插件市场，再重新扫描。"_s)
                               : L10n::text(u"所选项目和本机的 Claude Code / Codex 插件目录中都没有插件。可在这两个工具中配置插件市场，再重新扫描。"_s);
    auto* empty = new EmptyState(u"puzzlepiece.extension"_s, L10n::text(u"还没有发现插件"_s), detail, body_);
    empty->setObjectName(u"plugins.empty"_s);
    stack->addWidget(empty, 1);
  } else {
    // The rows grow in the card, which grows in the page: a scroll area of their own inside it would put two
    // bars side by side and squeeze the lines under them.
    auto* rows = new QWidget(body_);
    rows->setObjectName(u"plugins.rows"_s);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const PluginInventoryRecord& record : plugins) {
      auto* row = new SelectionRow(rows);
      row->setObjectName(u"plugins.row."_s + QString::fromStdString(record.id()));
      row->setAccessibleName(QString::fromStdString(record.name));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(6, 9, 6, 9);
      line->setSpacing(10);
      auto* symbol = new SymbolView(rowSymbol(record.installed), 18, SystemColor::secondary, row);
      line->addWidget(symbol, 0, Qt::AlignTop);
      // markSelection() finds the row again by this id, and needs the installed flag to draw the
      // same symbol in another colour.
      rows_.push_back({record.id(), record.installed, row, symbol});
      auto* texts = new QVBoxLayout;
      texts->setSpacing(4);
      const QString where = QString::fromUtf8(displayName(record.host)) + u" · "_s + QString::fromStdString(record.pluginID);
      // The positive colour needs both an installed plugin and a flag that is present and true;
      // value_or(false) puts an unknown state with the disabled ones.
      const auto labels = {
          new TokenLabel(QString::fromStdString(record.name), AppFont::semibold(AppFont::body()), AppColor::ink, row),
          new TokenLabel(where, AppFont::secondary(), SystemColor::secondary, row),
          new TokenLabel(L10n::text(pluginStateText(record)), AppFont::metadata(),
                         record.installed && record.enabled.value_or(false) ? AppColor::positive
                                                                            : SystemColor::secondary,
                         row)};
      // The card is narrow: the texts wrap beside the badge rather than being cut.
      for (TokenLabel* label : labels) {
        label->setWordWrap(true);
        label->setMinimumWidth(kNarrowestText);
        texts->addWidget(label);
      }
      line->addLayout(texts, 1);
      const bool hooks = pluginHasHooks(record);
      // The warning about automatic scripts takes the place of the version: a plugin with hooks
      // and version 1.2 shows only the warning, one without hooks shows 1.2, and one with neither
      // shows that no version was declared.
      const QString badgeText = hooks ? L10n::text(u"含自动运行脚本"_s)
                                : record.version ? QString::fromStdString(*record.version)
                                                 : L10n::text(u"未声明版本"_s);
      auto* badge = new StatusBadge(badgeText, hooks ? BadgeTone::danger : BadgeTone::warning, row);
      // A badge that fits its column stands beside the texts; a longer one (English) goes whole under them.
      if (badge->sizeHint().width() <= kBadgeWidth) {
        line->addSpacing(6);
        line->addWidget(badge, 0, Qt::AlignTop);
      } else {
        texts->addWidget(badge, 0, Qt::AlignLeft);
      }
      // The record is captured by value, because the loop's reference points into the model's
      // list, which a later scan may replace while this row still exists.
      connect(row, &SelectionRow::clicked, this, [this, record] {
        model_.setSelectedPluginID(QString::fromStdString(record.id()));
        model_.setActionMessage(LocalizedText(u"已展开 %@ 的组件清单"_s, {QString::fromStdString(record.name)}));
      });
      column->addWidget(row);
    }
    stack->addWidget(rows);
    // A short list leaves the notes at the card's foot.
    stack->addStretch(1);
  }
  stack->addWidget(new Divider(body_));
  stack->addWidget(secondaryLine(L10n::text(u"扫描不运行插件命令、自动运行脚本或市场脚本。只有计划批准后才会调用所属工具。"_s),
                                 SystemColor::secondary, body_));
  // Without problems the group is left out, but issuesExpanded_ keeps its value, so a group the
  // user had opened comes back open when a later scan has problems again.
  if (!model_.pluginIssues().empty()) {
    const QString sentence = L10n::text(u"部分插件记录无法读取，请检查插件目录、安装记录和访问权限后重新扫描。"_s);
    QStringList lines;
    // Only the number of issues is used: three issues give three equal lines, which matches the
    // count on the page's badge.
    for (std::size_t index = 0; index < model_.pluginIssues().size(); ++index) lines << sentence;
    DisclosureGroup* issues = keptOpen(linesGroup(L10n::text(u"读取问题"_s), lines, SystemColor::red, false, body_),
                                       issuesExpanded_);
    issues->setObjectName(u"plugins.issues"_s);
    stack->addWidget(issues);
  }
  // Unlike the problems, this group is present even with no folders, and its title then counts 0.
  QStringList roots;
  for (const std::string& root : model_.pluginScanRoots()) roots << QString::fromStdString(root);
  DisclosureGroup* scanned = keptOpen(
      linesGroup(L10n::tr(LocalizedText(u"扫描目录 %@ 个"_s, {static_cast<qint64>(roots.size())})), roots,
                 SystemColor::secondary, true, body_),
      rootsExpanded_);
  scanned->setObjectName(u"plugins.scanRoots"_s);
  stack->addWidget(scanned);
  contentLayout()->addWidget(body_, 1);
  // Last, since it works on the rows_ filled above: the new symbols were all drawn in the
  // unselected colour.
  markSelection();
}

// The state is restored before the signal is connected, so restoring does not write back. The
// lambda keeps a reference to the caller's flag, which therefore has to live as long as the
// connection; the two flags passed in are members of this list, which is also the connection's
// context.
DisclosureGroup* PluginList::keptOpen(DisclosureGroup* group, bool& expanded) {
  group->setExpanded(expanded);
  connect(group, &DisclosureGroup::expandedChanged, this, [&expanded](bool now) { expanded = now; });
  return group;
}

// Only the marks change with the selection: the rows and the disclosures stay as they are.
void PluginList::markSelection() {
  // An id that no row carries simply leaves every row unmarked.
  const std::string selected = model_.selectedPluginID().toStdString();
  for (Row& row : rows_) {
    const bool isSelected = row.id == selected;
    // Rows already in the right state are skipped, so moving the selection from one plugin to
    // another redraws two symbols, however long the list is.
    if (row.widget->isSelected() == isSelected) continue;
    row.widget->setSelected(isSelected);
    auto* symbol = new SymbolView(rowSymbol(row.installed), 18,
                                  isSelected ? AppColor::accentText : SystemColor::secondary, row.widget);
    // The cast holds because render() gives each row a QHBoxLayout. The old symbol is deleted only
    // after the layout has let go of it, and row.symbol must follow, or the next change would
    // replace a dead widget.
    static_cast<QBoxLayout*>(row.widget->layout())->replaceWidget(row.symbol, symbol);
    delete row.symbol;
    row.symbol = symbol;
  }
}

void PluginList::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // The texts were translated when the widgets were made, so a new language needs new widgets.
  if (event->type() == QEvent::LanguageChange) render();
}

}  // namespace lumarc
