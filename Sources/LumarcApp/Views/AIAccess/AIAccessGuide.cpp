/*
 * Builds the page's fixed explanations from two tables of text keys: a card of six usage lines and
 * a disclosure over three technical ones. Each constructor makes its labels empty, in table order,
 * stores them in lines_ and then calls retranslate(), which pairs label and key by index. A
 * LanguageChange event runs the same method again, so a switch of language changes texts but
 * rebuilds no widget.
 */
#include "LumarcApp/Views/AIAccess/AIAccessGuide.hpp"

#include <QEvent>
#include <QVBoxLayout>
#include <array>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kUsageSpacing = 10;
constexpr int kDetailsSpacing = 8;
constexpr int kDetailsTopPadding = 10;

// The usage card's lines, top to bottom, each a key.
const std::array<QString, 6> kUsageLines = {
    u"接入后怎么用"_s,
    u"1. 批准接入计划后，让 AI 工具重新加载 MCP；必要时重新打开会话。"_s,
    u"2. 在 AI 工具中确认已出现 ombrel 的工具，再试着询问："_s,
    u"“列出鸾匣的预设，搜索代码审查技能，再把我选定的技能或预设安装到当前项目。”"_s,
    u"3. 涉及项目写入时，先让 AI 生成计划，再回到本机审阅并批准。"_s,
    u"配置写入后，仍需在 AI 工具中确认加载。服务会按需启动，无需一直开着终端。"_s,
};
// Index of the quoted request in kUsageLines, counted from 0, so 3 is the fourth entry. It must
// move along when a line is inserted above the request, or the accent colour and the mouse
// selection land on another line.
constexpr std::size_t kSampleRequest = 3;

const std::array<QString, 3> kTechnicalLines = {
    u"目前仅验证了 stdio 连接与 2025-11-25 版本协议；其他连接方式和 AI 工具兼容性仍待验证。"_s,
    u"提供预设列表、技能搜索、项目技能与预设安装、来源预览、计划和操作记录等 17 个工具；实际列表以 AI 工具发现的结果为准。"_s,
    u"AI 可以生成计划和执行已批准的计划；MCP 不提供批准工具。"_s,
};

}  // namespace

AIAccessUsageCard::AIAccessUsageCard(QWidget* parent) : SurfaceCard(false, parent) {
  setObjectName(u"aiAccess.usageCard"_s);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kUsageSpacing);
  // The position decides the look: index 0 is the heading, the last one (5, as 5 + 1 == 6) is
  // secondary, and those between are body text, with the sample request in the accent colour.
  for (std::size_t index = 0; index < kUsageLines.size(); ++index) {
    const bool heading = index == 0;
    const bool last = index + 1 == kUsageLines.size();
    const QFont font = heading ? AppFont::heading() : last ? AppFont::secondary() : AppFont::body();
    const AdaptiveColor color = index == kSampleRequest ? AppColor::accentText
                                : last                  ? SystemColor::secondary
                                                        : AppColor::ink;
    TokenLabel* line = wrappedLabel({}, font, color, this);
    if (index == kSampleRequest) line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(line);
    // retranslate() reads kUsageLines at the index of the label, so every key needs exactly one
    // label, added in order.
    lines_.push_back(line);
  }
  retranslate();
}

void AIAccessUsageCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void AIAccessUsageCard::retranslate() {
  for (std::size_t index = 0; index < lines_.size(); ++index) lines_[index]->setText(L10n::text(kUsageLines[index]));
}

AIAccessTechnicalDetails::AIAccessTechnicalDetails(QWidget* parent) : QWidget(parent) {
  setObjectName(u"aiAccess.technicalDetails"_s);
  title_ = new TokenLabel({}, AppFont::secondary(), AppColor::ink);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, kDetailsTopPadding, 0, 0);
  column->setSpacing(kDetailsSpacing);
  for (std::size_t index = 0; index < kTechnicalLines.size(); ++index) {
    TokenLabel* line = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, content);
    column->addWidget(line);
    lines_.push_back(line);
  }
  group_ = new DisclosureGroup(title_, content, this);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(group_);
  // Comes last because retranslate() dereferences title_ and walks lines_; both must be filled by
  // then.
  retranslate();
}

void AIAccessTechnicalDetails::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void AIAccessTechnicalDetails::retranslate() {
  title_->setText(L10n::text(u"工具与兼容性详情"_s));
  for (std::size_t index = 0; index < lines_.size(); ++index) {
    lines_[index]->setText(L10n::text(kTechnicalLines[index]));
  }
}

}  // namespace lumarc
