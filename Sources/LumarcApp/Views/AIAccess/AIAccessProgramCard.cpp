#include "LumarcApp/Views/AIAccess/AIAccessProgramCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessState.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 10;

}  // namespace

AIAccessProgramCard::AIAccessProgramCard(QWidget* parent) : SurfaceCard(false, parent) {
  setObjectName(u"aiAccess.programCard"_s);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);

  auto* header = new QHBoxLayout;
  heading_ = new SymbolLabel(u"terminal"_s, {}, AppFont::heading(), AppColor::ink, this);
  badge_ = new StatusBadge({}, BadgeTone::neutral, this);
  badge_->setObjectName(u"aiAccess.programState"_s);
  badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  refresh_->setObjectName(u"aiAccess.refresh"_s);
  header->addWidget(heading_, 0, Qt::AlignVCenter);
  header->addStretch(1);
  header->addWidget(badge_, 0, Qt::AlignVCenter);
  header->addWidget(refresh_, 0, Qt::AlignVCenter);
  stack->addLayout(header);

  origin_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  origin_->setObjectName(u"aiAccess.origin"_s);
  // The path is data: shown as it stands, and it may be copied.
  path_ = wrappedLabel({}, AppFont::code(), AppColor::ink, this);
  path_->setObjectName(u"aiAccess.programPath"_s);
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  missing_ = wrappedLabel({}, AppFont::body(), SystemColor::orange, this);
  missing_->setObjectName(u"aiAccess.programMissing"_s);
  note_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  for (QWidget* line : {static_cast<QWidget*>(origin_), static_cast<QWidget*>(path_),
                        static_cast<QWidget*>(missing_), static_cast<QWidget*>(note_)}) {
    stack->addWidget(line);
  }

  connect(refresh_, &ActionButton::clicked, this, &AIAccessProgramCard::refreshRequested);
  render();
}

void AIAccessProgramCard::showInstallation(const std::optional<MCPAccessInstallation>& installation,
                                           std::vector<Path> searched) {
  installation_ = installation;
  searched_ = std::move(searched);
  render();
}

void AIAccessProgramCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

void AIAccessProgramCard::render() {
  const bool found = installation_.has_value();
  heading_->setText(L10n::text(u"MCP 程序"_s));
  badge_->setText(found ? L10n::text(u"已找到程序"_s) : L10n::text(u"未找到完整程序"_s));
  badge_->setTone(found ? BadgeTone::neutral : BadgeTone::warning);
  refresh_->setLabel(L10n::text(u"重新检测"_s));
  origin_->setVisible(found);
  path_->setVisible(found || !searched_.empty());
  missing_->setVisible(!found);
  if (found) {
    origin_->setText(L10n::text(originText(installation_->origin)));
    path_->setText(QString::fromStdString(installation_->executableURL.string()));
  } else {
    QStringList places;
    for (const Path& place : searched_) places.append(QString::fromStdString(place.string()));
    path_->setText(places.join(u'\n'));
    missing_->setText(searched_.empty()
                          ? L10n::text(u"未找到完整的 MCP 程序：鸾匣不是从安装文件夹的 bin 中运行的，也没有源代码目录可以查找。"_s)
                          : L10n::text(u"未找到完整的 MCP 程序。鸾匣查找过这些位置："_s));
  }
  note_->setText(L10n::text(u"程序随构建提供；不会自动加入全局命令，也不会自动修改 AI 工具的配置。"_s));
}

}  // namespace lumarc
