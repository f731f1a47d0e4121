/*
 * Lays out the plugins page and starts its scans. The scroll area holds one column with the
 * header, a line of count badges with the rescan button, and the list beside the detail. Showing
 * the page, changing the project and the button all call the model's refreshPlugins(); the page
 * takes no result from that call but reads the model again when its change signals arrive. The
 * list and the detail get the same model, so the page passes nothing between them.
 */
#include "LumarcApp/Views/Plugins/PluginsView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/Plugins/PluginDetail.hpp"
#include "LumarcApp/Views/Plugins/PluginList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

}  // namespace

PluginsView::PluginsView(AppModel& model, QWidget* parent) : SteadyScrollArea(parent), model_(model) {
  setObjectName(u"page.plugins"_s);
  plainScrolling(*this);
  viewport()->setAutoFillBackground(false);
  // Has no parent until setWidget() below hands it to the scroll area, which then owns it together
  // with all that was built inside.
  auto* content = new FittingColumn;
  content->setObjectName(u"plugins.content"_s);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"PLUGIN INVENTORY"_s, {}, {}, content);
  stack->addWidget(header_);

  auto* summary = new QHBoxLayout;
  summary->setSpacing(8);
  cached_ = new StatusBadge({}, BadgeTone::accent, content);
  installed_ = new StatusBadge({}, BadgeTone::warning, content);
  hooks_ = new StatusBadge({}, BadgeTone::positive, content);
  issues_ = new StatusBadge({}, BadgeTone::warning, content);
  const std::pair<StatusBadge*, QString> badges[] = {{cached_, u"plugins.cached"_s},
                                                     {installed_, u"plugins.installed"_s},
                                                     {hooks_, u"plugins.hooks"_s},
                                                     {issues_, u"plugins.issueCount"_s}};
  for (const auto& [badge, name] : badges) {
    badge->setObjectName(name);
    // Fixed in both directions, so the spare width of the line goes to the stretch before the
    // button and not into the badges.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    summary->addWidget(badge);
  }
  summary->addStretch(1);
  rescan_ = new QPushButton(content);
  rescan_->setObjectName(u"plugins.rescan"_s);
  rescan_->setAutoDefault(false);
  summary->addWidget(rescan_);
  stack->addLayout(summary);

  auto* main = new QHBoxLayout;
  main->setSpacing(kSpacing);
  list_ = new PluginList(model_, content);
  detail_ = new PluginDetail(model_, content);
  // The card is as tall as its rows and notes: beside a long detail its notes stay under the rows.
  main->addWidget(list_, 0, Qt::AlignTop);
  main->addWidget(detail_, 1);
  stack->addLayout(main, 1);
  setWidget(content);
  // setWidget fills the content in the window colour: the page lies on the detail column's background.
  content->setAutoFillBackground(false);

  connect(rescan_, &QPushButton::clicked, this, [this] { model_.refreshPlugins(); });
  connect(&model_, &AppModel::pluginsChanged, this, &PluginsView::showCounts);
  connect(&model_, &AppModel::pluginIssuesChanged, this, &PluginsView::showCounts);
  // This also scans while the page is hidden. The list connected to the same signal earlier, in
  // its constructor, so it renders once with the plugins it had before this scan starts.
  connect(&model_, &AppModel::selectedProjectIDChanged, this, [this] { model_.refreshPlugins(); });
  // The header and badges were made without texts and the button without a label; this fills them,
  // so it has to follow their creation.
  retranslate();
}

// The first badge counts every record, installed ones included, so the numbers overlap: three
// records, two of them installed and one with hooks, give 3, 2 and 1.
void PluginsView::showCounts() {
  const std::vector<PluginInventoryRecord>& plugins = model_.plugins();
  const auto installed = std::ranges::count_if(plugins, [](const PluginInventoryRecord& record) { return record.installed; });
  const auto hooks = std::ranges::count_if(plugins, pluginHasHooks);
  const auto count = [](const char16_t* key, qint64 value) { return L10n::tr(LocalizedText(QString::fromUtf16(key), {value})); };
  cached_->setText(count(u"%@ 个缓存包", static_cast<qint64>(plugins.size())));
  installed_->setText(count(u"%@ 个已安装", installed));
  // The tones run in opposite senses: one installed plugin is enough to turn this badge positive,
  // while one plugin with hooks turns the next from positive to danger.
  installed_->setTone(installed >= 1 ? BadgeTone::positive : BadgeTone::warning);
  hooks_->setText(count(u"%@ 个含自动运行脚本", hooks));
  hooks_->setTone(hooks >= 1 ? BadgeTone::danger : BadgeTone::positive);
  issues_->setText(count(u"%@ 个读取问题", static_cast<qint64>(model_.pluginIssues().size())));
  // The problem count disappears at zero, whereas the other badges stay and show 0.
  issues_->setVisible(!model_.pluginIssues().empty());
}

void PluginsView::showEvent(QShowEvent* event) {
  SteadyScrollArea::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimized window is
  // restored. It does not scan, since the page was not newly opened.
  if (!event->spontaneous()) model_.refreshPlugins();
}

void PluginsView::changeEvent(QEvent* event) {
  SteadyScrollArea::changeEvent(event);
  // Covers only the page's own texts; the list handles the same event itself.
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void PluginsView::retranslate() {
  header_->setTexts(u"PLUGIN INVENTORY"_s, L10n::text(u"插件管理"_s),
                    L10n::text(u"查看 Claude Code 和 Codex 的本机插件。安装、启用或卸载前，先审阅命令、范围和风险；本机批准后才会执行。"_s));
  rescan_->setText(buttonText(L10n::text(u"重新扫描"_s)));
  // The counts sit inside translated sentences, so they have to be written again with the new
  // language.
  showCounts();
}

}  // namespace lumarc
