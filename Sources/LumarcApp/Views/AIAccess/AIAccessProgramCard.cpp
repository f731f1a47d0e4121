/*
 * Shows the outcome of a search for the MCP program that the page has run. The two show methods
 * only store what they are given, the installation with the searched places or the time of a
 * recheck, and then call render(), which sets every text and visibility from those three fields. A
 * language change takes the same path, so no label depends on what it showed before. The refresh
 * button merely emits refreshRequested; new results come back through showInstallation().
 */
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

// The usable case leaves the switch and gets the text at the end. A finding without a case of its
// own would end there too and read as usable, so each new enumerator needs its line here.
QString findingText(MCPAccessInstallation::Finding finding) {
  using Finding = MCPAccessInstallation::Finding;
  switch (finding) {
    case Finding::missing:
      return L10n::text(u"没有文件"_s);
    case Finding::windowProgram:
      return L10n::text(u"这是鸾匣窗口程序本身，不是 MCP 程序"_s);
    case Finding::notAProgram:
      return L10n::text(u"不是可执行文件"_s);
    case Finding::writableByOthers:
      return L10n::text(u"其他用户可以改写，不予使用"_s);
    case Finding::noCoreResources:
      return L10n::text(u"旁边缺少核心资源 catalog.json"_s);
    case Finding::unreadable:
      return L10n::text(u"无法读取"_s);
    case Finding::usable:
      break;
  }
  return L10n::text(u"可用"_s);
}

}  // namespace

AIAccessProgramCard::AIAccessProgramCard(QWidget* parent) : SurfaceCard(false, parent) {
  setObjectName(u"aiAccess.programCard"_s);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);

  auto* header = new QHBoxLayout;
  heading_ = new SymbolLabel(u"terminal"_s, {}, AppFont::heading(), AppColor::ink, this);
  badge_ = new StatusBadge({}, BadgeTone::neutral, this);
  badge_->setObjectName(u"aiAccess.programState"_s);
  // Keeps the badge at its hinted size; the stretch before it takes the spare width of the header.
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
  placesCaption_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  // The places are data too: shown as they stand, each with what was found there.
  places_ = wrappedLabel({}, AppFont::code(), SystemColor::secondary, this);
  places_->setObjectName(u"aiAccess.searchedPlaces"_s);
  places_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rechecked_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  rechecked_->setObjectName(u"aiAccess.rechecked"_s);
  note_ = wrappedLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  // The order of this list is the order on the card from top to bottom. All seven lines stay in
  // the layout for good, and render() hides those that do not apply.
  for (QWidget* line :
       {static_cast<QWidget*>(origin_), static_cast<QWidget*>(path_), static_cast<QWidget*>(missing_),
        static_cast<QWidget*>(placesCaption_), static_cast<QWidget*>(places_),
        static_cast<QWidget*>(rechecked_), static_cast<QWidget*>(note_)}) {
    stack->addWidget(line);
  }

  connect(refresh_, &ActionButton::clicked, this, &AIAccessProgramCard::refreshRequested);
  render();
}

// Leaves recheckedAt_ alone, so the time of the last requested recheck stays visible when the page
// later hands over another result.
void AIAccessProgramCard::showInstallation(const std::optional<MCPAccessInstallation>& installation,
                                           std::vector<MCPAccessInstallation::Examined> searched) {
  installation_ = installation;
  searched_ = std::move(searched);
  render();
}

// The time arrives as finished text and is kept, because render() has to put it into the sentence
// again after a change of language. An empty string stands for no recheck yet and hides the line.
void AIAccessProgramCard::showRechecked(const QString& time) {
  recheckedAt_ = time;
  render();
}

void AIAccessProgramCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

// Two facts choose the lines: whether a program was found and whether any place was searched.
// Found after a search shows origin, path, caption and places; not found after a search shows the
// orange line and the places; not found with nothing searched leaves the orange line alone, with a
// different sentence.
void AIAccessProgramCard::render() {
  const bool found = installation_.has_value();
  heading_->setText(L10n::text(u"MCP 程序"_s));
  badge_->setText(found ? L10n::text(u"已找到程序"_s) : L10n::text(u"未找到完整程序"_s));
  badge_->setTone(found ? BadgeTone::neutral : BadgeTone::warning);
  refresh_->setLabel(L10n::text(u"重新检测"_s));
  origin_->setVisible(found);
  path_->setVisible(found);
  missing_->setVisible(!found);
  // Found, the places are listed under a caption of their own; not found, the orange line leads to them.
  placesCaption_->setVisible(found && !searched_.empty());
  places_->setVisible(!searched_.empty());
  // installation_ may be dereferenced only in this branch. The labels of the other branch keep
  // their old text, which does no harm as they were hidden above.
  if (found) {
    origin_->setText(L10n::text(originText(installation_->origin)));
    path_->setText(QString::fromStdString(installation_->executableURL.string()));
  } else {
    // With places to list, the sentence ends in a colon and leads into them; without any, it has
    // to explain by itself why nowhere could be searched.
    missing_->setText(searched_.empty()
                          ? L10n::text(u"未找到完整的 MCP 程序：鸾匣不是从安装文件夹的 bin 中运行的，也没有源代码目录可以查找。"_s)
                          : L10n::text(u"未找到完整的 MCP 程序。鸾匣查找过这些位置："_s));
  }
  placesCaption_->setText(L10n::text(u"鸾匣按顺序查找过这些位置："_s));
  QStringList places;
  // One line per place, in search order: the path, a dash, and the translated finding. With no
  // places the joined text is empty and its label is already hidden.
  for (const MCPAccessInstallation::Examined& place : searched_) {
    places.append(QString::fromStdString(place.candidate.executableURL.string()) + u" — "_s +
                  findingText(place.finding));
  }
  places_->setText(places.join(u'\n'));
  rechecked_->setVisible(!recheckedAt_.isEmpty());
  rechecked_->setText(L10n::tr(LocalizedText(u"已于 %@ 重新检测"_s, {recheckedAt_})));
  note_->setText(L10n::text(
      u"MCP 程序不属于鸾匣本身，需另行获取：打包者会把它放在安装文件夹的 libexec/lumarc/lumarc。鸾匣不会把它加入全局命令，也不会自动修改 AI 工具的配置。"_s));
}

}  // namespace lumarc
