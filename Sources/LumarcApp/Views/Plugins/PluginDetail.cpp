/*
 * Draws the plugin selected in the model as a column of cards and turns its operation buttons into
 * requests for a plan. A change of the plugin list, the selection or the language leads to
 * render(), which builds the whole column anew from the model. What must outlast a rebuild is kept
 * in the object instead: the risk tick, with the id and digest it was given for, and the message
 * of the last failed request. A click on an operation goes through prepare(), which asks the model
 * for the plan, keeps the message if none is presented, and draws again.
 */
#include "LumarcApp/Views/Plugins/PluginDetail.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/WrappedCheckBox.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Plugins/PluginList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Text from the plugin's record is shown as it stands, read as UTF-8, and does not go through L10n
// as the page's own texts do.
QString verbatim(const std::string& text) { return QString::fromStdString(text); }

TokenLabel* note(const QString& text, AdaptiveColor color, QWidget* parent) {
  return wrappedLabel(text, AppFont::secondary(), color, parent);
}

// The lines of one card share a key column wide enough for their keys in the language shown. An identifier
// (a revision, a digest) has no spaces to wrap at: it stays on one line, cut in the middle when narrow.
void addKeyValueLines(QVBoxLayout& stack, const std::vector<std::tuple<QString, QString, bool>>& lines,
                      QWidget* parent) {
  // The keys are gathered in a first pass because the shared width must be known before the first
  // line is made.
  QStringList keys;
  for (const auto& line : lines) keys << std::get<0>(line);
  const int keyWidth = KeyValueLine::keyColumnWidth(keys);
  for (const auto& [key, value, identifier] : lines) {
    if (identifier) {
      auto* line = new IdentifierLine(key, value, true, parent);
      line->setKeyWidth(keyWidth);
      stack.addWidget(line);
      continue;
    }
    auto* line = new KeyValueLine(key, value, false, parent);
    line->setKeyWidth(keyWidth);
    stack.addWidget(line);
  }
}

// Two cards side by side while each leaves `valueWidth` or more beside its key column, otherwise one above
// the other (a narrow window, a language with longer keys).
class CardPair : public QWidget {
 public:
  CardPair(int keyWidth, QWidget* parent) : QWidget(parent), keyWidth_(keyWidth), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);
  }

  // Both cards get the same stretch, so side by side they share the width equally; the alignment
  // lets the shorter one keep its own height at the top.
  void addCard(QWidget* card) { layout_->addWidget(card, 1, Qt::AlignTop); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // What is left for a value is half the width after the gap, less the padding on both sides,
    // the key column and the space after it. With a key column of 80, a width of 600 gives cards
    // of 292 and values of exactly 160, so the cards stay side by side; at 599 a card has 291, a
    // value 159, and they stack.
    const int cardWidth = (event->size().width() - kSpacing) / 2;
    const bool sideBySide = cardWidth - 2 * kCardPadding - keyWidth_ - kKeySpacing >= kValueWidth;
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) layout_->setDirection(direction);
  }

 private:
  static constexpr int kSpacing = 16;
  static constexpr int kCardPadding = 20;
  static constexpr int kKeySpacing = 12;
  static constexpr int kValueWidth = 160;
  int keyWidth_;
  QBoxLayout* layout_;
};

// A row of buttons or badges that carries over to a further line where the card is too narrow for all.
FlowLayout* flowingRow(QVBoxLayout& stack, QWidget* parent) {
  auto* row = new QWidget(parent);
  stack.addWidget(row);
  return new FlowLayout(8, row);
}

// One operation button. The title stays an untranslated literal, so that the entries can be
// constants; lifecycleCard() translates it each time the card is drawn.
struct LifecycleButton {
  PluginLifecycleAction action;
  const char16_t* title;
  bool requiresRiskAcknowledgement;
};

constexpr LifecycleButton kInstall{PluginLifecycleAction::install, u"生成安装计划", true};
constexpr LifecycleButton kUpdate{PluginLifecycleAction::update, u"生成更新计划", true};
constexpr LifecycleButton kEnable{PluginLifecycleAction::enable, u"生成启用计划", false};
constexpr LifecycleButton kDisable{PluginLifecycleAction::disable, u"生成停用计划", false};
constexpr LifecycleButton kUninstall{PluginLifecycleAction::uninstall, u"生成卸载计划", false};

// The operations offered, in the order shown. A plugin that is not installed can only be
// installed, whatever its host, so that test comes first. An installed Codex plugin can only be
// uninstalled. For the others an unknown enabled state does not equal false and so offers
// disabling: false gives enable, update, uninstall; true or unknown gives disable, update,
// uninstall.
std::vector<LifecycleButton> lifecycleButtons(const PluginInventoryRecord& record) {
  if (!record.installed) return {kInstall};
  if (record.host == MCPHost::codex) return {kUninstall};
  return {record.enabled == false ? kEnable : kDisable, kUpdate, kUninstall};
}

// Whether the card has the risk tick. This must agree with lifecycleButtons(): a card with an
// install or update button needs the tick, since without it nothing on the card could enable that
// button. An installed Codex plugin has only the uninstall button and needs none.
bool acknowledgementOffered(const PluginInventoryRecord& record) {
  return !record.installed || record.host == MCPHost::claudeCode;
}

}  // namespace

// A new selection drops the failure message, which belonged to the plugin shown before; a mere
// change of the list keeps it. The id and digest are set before the first render(), which then
// finds them unchanged and leaves the acknowledgement alone.
PluginDetail::PluginDetail(AppModel& model, QWidget* parent)
    : DetailPane(Scrolling::withColumn, u"puzzlepiece.extension"_s, u"plugins.empty"_s, parent), model_(model) {
  setObjectName(u"plugins.detail"_s);
  connect(&model_, &AppModel::pluginsChanged, this, &PluginDetail::render);
  connect(&model_, &AppModel::selectedPluginIDChanged, this, [this] {
    failure_.reset();
    render();
  });
  if (const std::optional<PluginInventoryRecord> record = selectedRecord()) {
    acknowledgedID_ = record->id();
    acknowledgedDigest_ = record->manifestDigest;
  }
  render();
}

// Returns a copy, so the caller's record does not depend on the model's list staying as it is. An
// empty selection matches nothing, even a record with an empty id, and an id that is no longer in
// the list gives no record.
std::optional<PluginInventoryRecord> PluginDetail::selectedRecord() const {
  const std::string selected = model_.selectedPluginID().toStdString();
  for (const PluginInventoryRecord& record : model_.plugins()) {
    if (!selected.empty() && record.id() == selected) return record;
  }
  return std::nullopt;
}

// Builds the page from nothing on each call, so no widget of an earlier call may be relied on
// afterwards. The texts for the empty state are set first, which keeps them in the current
// language even when no plugin is selected.
void PluginDetail::render() {
  setEmptyTexts(L10n::text(u"选择一个插件"_s), L10n::text(u"选择左侧插件，核对来源、具体版本和自动运行脚本的风险。"_s));
  const std::optional<PluginInventoryRecord> selected = selectedRecord();
  const std::string id = selected ? selected->id() : std::string();
  const std::string digest = selected ? selected->manifestDigest : std::string();
  // The risk tick holds for one id with one manifest digest. If a refresh brings the same plugin
  // with another digest, the tick is cleared and must be given again; with both unchanged it
  // survives the redraw. Having no selection counts as empty id and digest, so going from one
  // plugin to none and back clears it too.
  if (id != acknowledgedID_ || digest != acknowledgedDigest_) {
    acknowledgedExecutableRisk_ = false;
    acknowledgedID_ = id;
    acknowledgedDigest_ = digest;
  }
  if (!selected) {
    showEmpty();
    return;
  }
  auto* cards = new QWidget;
  QVBoxLayout* column = detailColumn(*cards);
  // This refers to the local copy, which ends with this call. Handlers connected below must
  // therefore capture copies of what they need, never this reference.
  const PluginInventoryRecord& record = *selected;
  const bool hooks = pluginHasHooks(record);
  const QString host = QString::fromUtf8(displayName(record.host));

  SurfaceCard* summary = detailCard(true, 10, cards);
  auto* top = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(5);
  QFont bold = AppFont::title();
  bold.setWeight(QFont::Bold);
  names->addWidget(wrappedLabel(verbatim(record.name), bold, AppColor::ink, summary));
  QFont monoBody = AppFont::body();
  monoBody.setFamily(AppFont::codeFamily);
  auto* identifier = new IdentifierLabel(verbatim(record.pluginID), monoBody, SystemColor::secondary, summary);
  identifier->setObjectName(u"plugins.identifier"_s);
  // The label's own width is ignored, so a long identifier cannot force the card wider than the
  // pane; it takes the room it is given.
  identifier->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  names->addWidget(identifier);
  top->addLayout(names, 1);
  // Hooks outrank every other state: a plugin with hooks is marked as danger even when it is
  // disabled or not installed. Without hooks, an installed plugin counts as positive unless it is
  // known to be disabled, so an unknown state is positive as well.
  const BadgeTone stateTone = hooks ? BadgeTone::danger
                              : (record.installed && record.enabled != false) ? BadgeTone::positive
                                                                                : BadgeTone::warning;
  auto* state = StatusBadge::fixed(L10n::text(pluginStateText(record)), stateTone, summary);
  state->setObjectName(u"plugins.state"_s);
  top->addWidget(state, 0, Qt::AlignTop);
  summary->contentLayout()->addLayout(top);
  if (!record.description.empty()) {
    summary->contentLayout()->addWidget(note(verbatim(record.description), SystemColor::secondary, summary));
  }
  summary->contentLayout()->addWidget(new Divider(summary));
  FlowLayout* components = flowingRow(*summary->contentLayout(), summary);
  // A record without components still gets one badge, so the row under the divider is never empty.
  const std::vector<std::string> kinds =
      record.components.empty() ? std::vector<std::string>{"manifest"} : record.components;
  for (const std::string& kind : kinds) {
    const QString label =
        L10n::text(UserFacingText::metadata(kind, UserFacingText::MetadataField::pluginComponent));
    auto* badge = StatusBadge::fixed(label, kind == "hooks" || kind == "MCP" ? BadgeTone::danger : BadgeTone::accent, summary);
    // The name is built from the untranslated kind, so it is the same in every language.
    badge->setObjectName(u"plugins.component."_s + verbatim(kind));
    components->addWidget(badge);
  }
  column->addWidget(summary);

  // The keys are listed before the cards are made because the pair needs their width to choose its
  // direction. The lines below take them by index, so a change of order here must be made there
  // too.
  const QStringList sourceKeys{L10n::text(u"AI 工具"_s), L10n::text(u"市场"_s), L10n::text(u"声明版本"_s),
                               L10n::text(u"安装范围"_s), L10n::text(u"安装版本"_s), L10n::text(u"清单指纹"_s)};
  auto* pair = new CardPair(KeyValueLine::keyColumnWidth(sourceKeys), cards);
  SurfaceCard* source = detailCard(false, 10, pair);
  source->contentLayout()->addWidget(new TokenLabel(L10n::text(u"来源与版本"_s), AppFont::heading(), AppColor::ink, source));
  const QString scope = record.scope ? L10n::text(UserFacingText::metadata(
                                           *record.scope, UserFacingText::MetadataField::pluginScope))
                                     : L10n::text(u"尚未确认"_s);
  // A known revision is marked as an identifier and kept on one line; the sentence that stands in
  // for a missing one is ordinary text. The digest is always treated as an identifier.
  const std::vector<std::tuple<QString, QString, bool>> sourceLines = {
      {sourceKeys[0], host, false},
      {sourceKeys[1], record.marketplaceID ? verbatim(*record.marketplaceID) : L10n::text(u"项目或本地目录"_s), false},
      {sourceKeys[2], record.version ? verbatim(*record.version) : L10n::text(u"未声明"_s), false},
      {sourceKeys[3], scope, false},
      record.sourceRevision ? std::tuple{sourceKeys[4], verbatim(*record.sourceRevision), true}
                            : std::tuple{sourceKeys[4], L10n::text(u"未从安装索引获得"_s), false},
      {sourceKeys[5], verbatim(record.manifestDigest), true}};
  addKeyValueLines(*source->contentLayout(), sourceLines, source);
  pair->addCard(source);

  SurfaceCard* paths = detailCard(false, 10, pair);
  paths->contentLayout()->addWidget(new TokenLabel(L10n::text(u"依赖与路径"_s), AppFont::heading(), AppColor::ink, paths));
  // A count of zero is worded as nothing declared, not as zero items.
  const QString dependencies =
      record.dependencyCount == 0
          ? L10n::text(u"未声明"_s)
          : L10n::tr(LocalizedText(u"%@ 项，安装时由 AI 工具处理"_s, {static_cast<qint64>(record.dependencyCount)}));
  addKeyValueLines(*paths->contentLayout(),
                   {{L10n::text(u"依赖"_s), dependencies, false},
                    {L10n::text(u"许可"_s), record.license ? verbatim(*record.license) : L10n::text(u"未声明"_s), false}},
                   paths);
  QFont monoSecondary = AppFont::secondary();
  monoSecondary.setFamily(AppFont::codeFamily);
  // A path may break after any "/" (a zero-width space, for display only).
  QString folder = verbatim(record.sourcePath);
  folder.replace(u'/', u"/\u200B"_s);
  auto* folderLine = new LineLimitedLabel(folder, monoSecondary, SystemColor::secondary, 4, paths);
  folderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  paths->contentLayout()->addWidget(folderLine);
  paths->contentLayout()->addWidget(
      note(L10n::text(u"仅凭版本号无法确认内容一致，还需核对来源、具体版本和清单指纹。"_s), SystemColor::secondary, paths));
  pair->addCard(paths);
  column->addWidget(pair);

  SurfaceCard* risks = detailCard(false, 10, cards);
  risks->contentLayout()->addWidget(
      new SymbolLabel(u"lock.shield"_s, L10n::text(u"权限与运行风险"_s), AppFont::heading(), AppColor::ink, risks));
  for (const std::string& risk : record.risks) {
    // The test looks at the record's own risk text, before translation, so it does not depend on
    // the language. It finds lower-case "hook" anywhere in the text, "hooks" included.
    const bool hookRisk = risk.find("hook") != std::string::npos;
    auto* line = new SymbolLabel(hookRisk ? u"exclamationmark.triangle"_s : u"info.circle"_s,
                                 L10n::text(UserFacingText::pluginRisk(risk)), AppFont::secondary(),
                                 hookRisk ? SystemColor::red : SystemColor::secondary, risks);
    line->setObjectName(u"plugins.risk."_s + verbatim(risk));
    line->setWordWrap(true);
    risks->contentLayout()->addWidget(line);
  }
  risks->contentLayout()->addWidget(note(
      L10n::text(u"安装、停用或卸载不能撤销脚本已经造成的改动；加载新插件可能需要重启会话。"_s), SystemColor::secondary, risks));
  column->addWidget(risks);

  column->addWidget(lifecycleCard(record, cards));

  auto* filesRow = new QWidget(cards);
  auto* files = new FlowLayout(8, filesRow);
  auto* reveal = new QPushButton(buttonText(L10n::text(u"查看清单文件"_s)), cards);
  reveal->setObjectName(u"plugins.revealManifest"_s);
  auto* copy = new QPushButton(buttonText(L10n::text(u"复制插件标识"_s)), cards);
  copy->setObjectName(u"plugins.copyIdentifier"_s);
  for (QPushButton* button : {reveal, copy}) {
    button->setAutoDefault(false);
    files->addWidget(button);
  }
  reveal->setDefault(false);
  QPalette tinted = reveal->palette();
  tinted.setColor(QPalette::Button, AppColor::accent.in(tinted));
  tinted.setColor(QPalette::ButtonText, AppColor::onSelection.in(tinted));
  reveal->setPalette(tinted);
  connect(reveal, &QPushButton::clicked, this, [path = verbatim(record.manifestPath)] { FileRevealer::reveal(path); });
  connect(copy, &QPushButton::clicked, this, [this, pluginID = verbatim(record.pluginID)] {
    QGuiApplication::clipboard()->setText(pluginID, QClipboard::Clipboard);
    model_.setActionMessage(LocalizedText(u"已复制 %@"_s, {pluginID}));
  });
  column->addWidget(filesRow);
  // The stretch takes up the spare height, so that the cards stay together at the top of a tall
  // pane.
  column->addStretch(1);
  showDetail(cards);
}

// Builds the operations card from the record and from the tick and failure kept in the object, so
// a redraw brings both back as they were.
QWidget* PluginDetail::lifecycleCard(const PluginInventoryRecord& record, QWidget* parent) {
  SurfaceCard* lifecycle = detailCard(false, 12, parent);
  QVBoxLayout* stack = lifecycle->contentLayout();
  stack->addWidget(
      new SymbolLabel(u"gearshape"_s, L10n::text(u"插件操作"_s), AppFont::heading(), AppColor::ink, lifecycle));
  stack->addWidget(note(L10n::text(u"先预览插件操作计划，核对后再批准。鸾匣会调用本机 Claude Code 或 Codex 完成操作。"_s),
                        SystemColor::secondary, lifecycle));
  if (acknowledgementOffered(record)) {
    QCheckBox* tick =
        addWrappedCheckBox(*stack, L10n::text(u"已核对完整插件包、自动运行脚本、命令、服务和配置风险，允许生成计划"_s),
                           AppFont::secondary(), lifecycle)
            .box;
    tick->setObjectName(u"plugins.acknowledge"_s);
    // The kept value is set before the handler is connected, so restoring the tick does not run
    // the handler.
    tick->setChecked(acknowledgedExecutableRisk_);
    TokenLabel* hint = note(L10n::text(u"请先勾选风险确认，再生成安装或更新计划。"_s), SystemColor::secondary, lifecycle);
    hint->setObjectName(u"plugins.acknowledgeHint"_s);
    hint->setVisible(!acknowledgedExecutableRisk_);
    stack->addWidget(hint);
    // Updates the card in place, without a redraw. The buttons are looked up when the box is
    // toggled because they are only created further down, after this connection is made.
    connect(tick, &QCheckBox::toggled, this, [this, hint, lifecycle](bool on) {
      acknowledgedExecutableRisk_ = on;
      hint->setVisible(!on);
      for (QPushButton* button : lifecycle->findChildren<QPushButton*>()) {
        // A button without the "gated" property gives an invalid value that reads as false, so
        // enabling, disabling and uninstalling are not affected by the tick.
        if (button->property("gated").toBool()) button->setEnabled(on);
      }
    });
  }
  FlowLayout* buttons = flowingRow(*stack, lifecycle);
  for (const LifecycleButton& entry : lifecycleButtons(record)) {
    auto* button = new QPushButton(buttonText(L10n::text(QString::fromUtf16(entry.title))), lifecycle);
    button->setObjectName(u"plugins.action."_s + QString::fromUtf8(toString(entry.action)));
    button->setAutoDefault(false);
    QPalette tint = button->palette();
    tint.setColor(QPalette::ButtonText, (entry.action == PluginLifecycleAction::uninstall ? SystemColor::secondary
                                                                                          : AppColor::accentText)
                                            .in(tint));
    button->setPalette(tint);
    if (entry.requiresRiskAcknowledgement) {
      button->setProperty("gated", true);
      button->setEnabled(acknowledgedExecutableRisk_);
    }
    // The handler holds its own copies of the record and the entry, so a click acts on the plugin
    // as it was drawn, even if the model's list has since been replaced.
    connect(button, &QPushButton::clicked, this,
            [this, record, entry] { prepare(record, entry.action, entry.requiresRiskAcknowledgement); });
    buttons->addWidget(button);
  }
  if (record.host == MCPHost::codex) {
    stack->addWidget(note(L10n::text(u"Codex 目前只支持安装和卸载插件，暂不支持在这里启用、停用或更新。"_s),
                          SystemColor::secondary, lifecycle));
  }
  // The enabled state has three values. This note is for an installed plugin whose state is
  // absent, not for one known to be disabled.
  if (record.installed && !record.enabled) {
    auto* unknown = note(L10n::text(u"AI 工具尚未提供启用状态。生成计划时会重新检查，无法确认时不会继续操作。"_s),
                         SystemColor::orange, lifecycle);
    unknown->setObjectName(u"plugins.enableUnknown"_s);
    stack->addWidget(unknown);
  }
  if (failure_) {
    auto* failure = note(*failure_, SystemColor::red, lifecycle);
    failure->setObjectName(u"plugins.error"_s);
    stack->addWidget(failure);
  }
  return lifecycle;
}

void PluginDetail::prepare(const PluginInventoryRecord& record, PluginLifecycleAction action,
                           bool requiresRiskAcknowledgement) {
  // The old message goes first, so that a request that succeeds does not leave an earlier failure
  // on the card.
  failure_.reset();
  // The acknowledgement is passed on only for an action that requires it: with the box ticked, an
  // update passes true, while an uninstall passes false.
  model_.makePluginLifecyclePlan(record, action, requiresRiskAcknowledgement && acknowledgedExecutableRisk_);
  // Success is judged by whether the model now presents a plan, so the plan must be made before
  // the call above returns. Otherwise the model's current message is taken as the reason, and the
  // redraw below shows it in red on the operations card.
  if (!model_.planPresented()) failure_ = L10n::tr(model_.actionMessage());
  render();
}

void PluginDetail::changeEvent(QEvent* event) {
  DetailPane::changeEvent(event);
  // The texts are translated while the cards are built, so a new language needs a rebuild. The
  // tick is kept, since the id and digest have not changed.
  if (event->type() == QEvent::LanguageChange) render();
}

}  // namespace lumarc
