/*
 * Shows one AI tool's connection: its state, configuration path, launch command, last error and
 * the buttons to act on it. The constructor builds the widgets once without texts; render() then
 * fills them from `connection_`, both when showConnection() replaces that value and when the
 * language changes. The launch lines are the one part rebuilt rather than updated, by
 * showLaunchLines(). User actions leave the card as signals and change nothing in it themselves.
 */
#include "LumarcApp/Views/AIAccess/AIAccessConnectionCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessHostPicker.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 14;
constexpr int kLaunchSpacing = 8;
constexpr int kErrorSymbolSize = 14;

QString utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AIAccessConnectionCard::AIAccessConnectionCard(QWidget* parent) : SurfaceCard(true, parent) {
  setObjectName(u"aiAccess.connectionCard"_s);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  stack->addWidget(heading_);
  hostPicker_ = new AIAccessHostPicker(this);
  stack->addWidget(hostPicker_);
  badge_ = new StatusBadge({}, BadgeTone::warning, this);
  badge_->setObjectName(u"aiAccess.connectionState"_s);
  // The fixed policy and the left alignment keep the badge as wide as its text instead of
  // stretched across the card.
  badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  stack->addWidget(badge_, 0, Qt::AlignLeft);
  detail_ = wrappedLabel({}, AppFont::body(), SystemColor::secondary, this);
  detail_->setObjectName(u"aiAccess.connectionDetail"_s);
  stack->addWidget(detail_);
  // A path has no spaces to wrap at: a long one is cut in the middle, whole in its tooltip, copied whole.
  configPath_ = new IdentifierLine({}, {}, true, this);
  configPath_->setObjectName(u"aiAccess.configPath"_s);
  stack->addWidget(configPath_);

  launchTitle_ = new TokenLabel({}, AppFont::secondary(), AppColor::ink);
  auto* launchContent = new QWidget;
  // This layout stays empty here; showLaunchLines() fills and clears it. The top margin sets the
  // first line off from the disclosure's title.
  launchLines_ = new QVBoxLayout(launchContent);
  launchLines_->setContentsMargins(0, kLaunchSpacing, 0, 0);
  launchLines_->setSpacing(kLaunchSpacing);
  launchDetails_ = new DisclosureGroup(launchTitle_, launchContent, this);
  launchDetails_->setObjectName(u"aiAccess.launchDetails"_s);
  stack->addWidget(launchDetails_);

  // Symbol and sentence sit in one widget so that render() can hide both with a single call; a
  // hidden widget also takes no room in the card's layout.
  errorLine_ = new QWidget(this);
  auto* errorRow = new QHBoxLayout(errorLine_);
  errorRow->setContentsMargins(0, 0, 0, 0);
  errorRow->setSpacing(6);
  // Aligned to the top, so the symbol stays beside the first line when the sentence wraps.
  errorRow->addWidget(new SymbolView(u"exclamationmark.triangle"_s, kErrorSymbolSize, SystemColor::red, errorLine_), 0,
                      Qt::AlignTop);
  error_ = wrappedLabel({}, AppFont::secondary(), SystemColor::red, errorLine_);
  error_->setObjectName(u"aiAccess.error"_s);
  errorRow->addWidget(error_, 1);
  stack->addWidget(errorLine_);

  auto* actions = new QHBoxLayout;
  prepare_ = new ActionButton({}, ActionButton::Style::prominent, {}, this);
  prepare_->setObjectName(u"aiAccess.prepare"_s);
  servers_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  servers_->setObjectName(u"aiAccess.showServers"_s);
  actions->addWidget(prepare_, 0, Qt::AlignVCenter);
  actions->addWidget(servers_, 0, Qt::AlignVCenter);
  // The stretch takes the spare width and keeps both buttons together at the leading edge.
  actions->addStretch(1);
  stack->addLayout(actions);
  note_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  stack->addWidget(note_);

  // Signals are passed straight on. The picker is set again from `connection_.host` at each
  // render, so the owner answers a choice by calling showConnection() with the new host's
  // connection.
  connect(hostPicker_, &AIAccessHostPicker::hostChosen, this, &AIAccessConnectionCard::hostChosen);
  connect(prepare_, &ActionButton::clicked, this, &AIAccessConnectionCard::prepareRequested);
  connect(servers_, &ActionButton::clicked, this, &AIAccessConnectionCard::serversRequested);
  // Must come last: render() touches the widgets created above.
  render(true);
}

void AIAccessConnectionCard::showConnection(AIAccessConnection connection) {
  connection_ = std::move(connection);
  render(false);
}

void AIAccessConnectionCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // The texts are looked up again from the kept `connection_`, so a language switch needs no new
  // data from the owner.
  if (event->type() == QEvent::LanguageChange) render(true);
}

// `retranslated` forces the launch lines to be rebuilt. Comparing drafts cannot reveal a language
// change: the draft is the same, yet the keys before its values need new words.
void AIAccessConnectionCard::render(bool retranslated) {
  const AIAccessState& state = connection_.state;
  heading_->setText(L10n::text(u"选择要接入的 AI 工具"_s));
  hostPicker_->setHost(connection_.host);
  const ConnectionTexts texts = connectionTexts(state.connection);
  badge_->setText(L10n::text(texts.title));
  detail_->setText(L10n::text(texts.detail));
  // Without an inspection there is no path to show, so the line is hidden and its old texts are
  // left alone.
  configPath_->setVisible(state.inspection.has_value());
  if (state.inspection) {
    const QString key = L10n::text(u"用户级配置"_s);
    configPath_->setKeyWidth(KeyValueLine::keyColumnWidth({key}));
    configPath_->setTexts(key, utf8(state.inspection->configPath));
  }
  launchTitle_->setText(L10n::text(u"查看启动命令与参数"_s));
  launchDetails_->setVisible(connection_.launchDraft.has_value());
  if (retranslated || connection_.launchDraft != shownDraft_) showLaunchLines();
  errorLine_->setVisible(connection_.error.has_value());
  // Translated at each render rather than once, so a standing error follows the language too. With
  // no error the old sentence stays in the hidden label.
  if (connection_.error) error_->setText(L10n::tr(*connection_.error));
  prepare_->setLabel(L10n::text(prepareTitle(state.connection)));
  prepare_->setEnabled(state.canPrepare());
  servers_->setLabel(L10n::text(u"查看 MCP 服务"_s));
  note_->setText(L10n::text(u"先审阅变更，再在本机批准并写入。配置完成后仍需让 AI 工具重新加载并验证。"_s));
}

// The command, then each argument under its position from 1. Rebuilt only when the entry or the language
// changed, so that an open disclosure stays as it is through every re-read.
void AIAccessConnectionCard::showLaunchLines() {
  const std::optional<MCPConfigurationDraft>& draft = connection_.launchDraft;
  discardWidgets(*launchLines_);
  // Recorded before the early return, so that an absent draft counts as shown too: the next render
  // without one finds no difference and rebuilds nothing.
  shownDraft_ = draft;
  if (!draft) return;
  QWidget* content = launchDetails_->content();
  // The command and the paths among the arguments have no spaces to wrap at: each stays on one line, cut in
  // the middle when narrow, whole in its tooltip and copied whole. The keys share one column.
  QStringList keys{L10n::text(u"命令"_s)};
  // Two arguments give three keys: the command's, then those numbered 1 and 2.
  for (std::size_t index = 0; index < draft->args.size(); ++index) {
    keys << L10n::tr(LocalizedText(u"参数 %@"_s, {index + 1}));
  }
  // Measured over the whole list before the first line is made, since each line needs the width of
  // the widest key.
  const int keyWidth = KeyValueLine::keyColumnWidth(keys);
  for (qsizetype index = 0; index < keys.size(); ++index) {
    // `keys` is one longer than `args`: key 0 belongs to the command and key n to `args[n - 1]`,
    // so with two arguments index 2 reads `args[1]`. The subtraction cannot go below zero, because
    // index 0 takes the other branch.
    const std::string& value = index == 0 ? draft->commandOrURL : draft->args[static_cast<std::size_t>(index - 1)];
    auto* line = new IdentifierLine(keys[index], utf8(value), true, content);
    line->setKeyWidth(keyWidth);
    // The object name carries the same number as the visible key, so `args[0]` is found as
    // "aiAccess.argument.1"; the command's line gets no name here.
    if (index > 0) line->setObjectName(u"aiAccess.argument."_s + QString::number(index));
    launchLines_->addWidget(line);
  }
}

}  // namespace lumarc
