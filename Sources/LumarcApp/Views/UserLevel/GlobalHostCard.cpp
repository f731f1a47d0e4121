/*
 * Lists the hosts as selectable rows, shows the paths that belong to the selected one and leads to
 * the MCP and plugin pages. The selection is held by the configuration model: a click only calls
 * selectHost(), and the rows and paths follow in showHost() once hostChanged arrives. Texts that
 * depend on the language are set apart from this, in retranslate(). The constructor makes all
 * widgets without these contents and then runs both methods once.
 */
#include "LumarcApp/Views/UserLevel/GlobalHostCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/UserLevel/GlobalPageParts.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRowPadding = 10;
constexpr int kCheckmarkSize = 14;
constexpr int kButtonSpacing = 10;

// Made empty; retranslate() sets the text, so a new label made here needs a line there too.
TokenLabel* fieldLabel(QWidget* parent) {
  return new TokenLabel({}, AppFont::semibold(AppFont::secondary()), AppColor::ink, parent);
}

}  // namespace

GlobalHostCard::GlobalHostCard(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"global.hostCard"_s);
  QVBoxLayout* stack = contentLayout();
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  stack->addWidget(heading_);
  // Rows and checkmarks are appended in the order of kAllMCPHosts. showHost() finds the host of a
  // row by its index alone, so no host may be skipped or moved here.
  for (const MCPHost host : kAllMCPHosts) {
    auto* row = new SelectionRow(this);
    row->setObjectName(u"global.host."_s + QString::fromUtf8(toString(host)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    // Host names are shown as they stand.
    line->addWidget(new TokenLabel(QString::fromUtf8(displayName(host)), AppFont::body(), AppColor::ink, row));
    line->addStretch(1);
    auto* checkmark = new SymbolView(u"checkmark"_s, kCheckmarkSize, AppColor::accent, row);
    line->addWidget(checkmark);
    // The visible name belongs to a child label, so the row needs a name of its own for assistive
    // tools.
    row->setAccessibleName(QString::fromUtf8(displayName(host)));
    // `host` is captured by value because the loop variable is gone by the time of a click.
    connect(row, &SelectionRow::clicked, this, [this, host] { model_.globalConfiguration().selectHost(host); });
    stack->addWidget(row);
    hostRows_.push_back(row);
    checkmarks_.push_back(checkmark);
  }
  stack->addWidget(new Divider(this));
  skillsLabel_ = fieldLabel(this);
  skillsPath_ = makePathLine({}, this);
  rulesLabel_ = fieldLabel(this);
  rulesPath_ = makePathLine({}, this);
  recordsLabel_ = fieldLabel(this);
  recordsPath_ = makePathLine({}, this);
  // A braced list has one element type, hence the casts to QWidget*. Its order puts each label
  // directly above its path.
  for (QWidget* widget : {static_cast<QWidget*>(skillsLabel_), static_cast<QWidget*>(skillsPath_),
                          static_cast<QWidget*>(rulesLabel_), static_cast<QWidget*>(rulesPath_),
                          static_cast<QWidget*>(recordsLabel_), static_cast<QWidget*>(recordsPath_)}) {
    stack->addWidget(widget);
  }
  stack->addWidget(new Divider(this));
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  note_->setWordWrap(true);
  stack->addWidget(note_);
  // The two pages side by side while they fit, the second under the first otherwise.
  auto* pages = new QWidget(this);
  auto* flow = new FlowLayout(kButtonSpacing, pages);
  manageMCP_ = new QPushButton(pages);
  manageMCP_->setObjectName(u"global.manageMCP"_s);
  managePlugins_ = new QPushButton(pages);
  managePlugins_->setObjectName(u"global.managePlugins"_s);
  flow->addWidget(manageMCP_);
  flow->addWidget(managePlugins_);
  stack->addWidget(pages);
  // Both buttons only switch the main window's section; the host selected here is not passed
  // along.
  connect(manageMCP_, &QPushButton::clicked, this, [this] { model_.setSection(NavigationItem::mcp); });
  connect(managePlugins_, &QPushButton::clicked, this, [this] { model_.setSection(NavigationItem::plugins); });
  connect(&model_.globalConfiguration(), &GlobalConfigurationModel::hostChanged, this, &GlobalHostCard::showHost);

  // hostChanged reports later changes only, so the host already selected has to be shown once by
  // hand, after all rows and path lines exist.
  showHost();
  retranslate();
}

// Brings the rows and paths in line with the model and can be run at any time after construction,
// as it changes nothing in the model.
void GlobalHostCard::showHost() {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  for (std::size_t index = 0; index < hostRows_.size(); ++index) {
    // Compares every row, so the former selection is cleared in the same pass. With the second
    // host selected, index 1 gives true and all others false.
    const bool selected = kAllMCPHosts[index] == configuration.host();
    hostRows_[index]->setSelected(selected);
    checkmarks_[index]->setVisible(selected);
  }
  const GlobalConfigurationLocations& locations = configuration.locations();
  skillsPath_->setText(QString::fromStdString(locations.skillsRoot(configuration.host()).string()));
  rulesPath_->setText(QString::fromStdString(locations.rulesURL(configuration.host()).string()));
  // Unlike the two paths above, this one does not depend on the host: a state root of /data gives
  // /data/global for each of them.
  recordsPath_->setText(QString::fromStdString((locations.stateRoot / "global").string()));
}

void GlobalHostCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // retranslate() is enough here, since host names and paths are the same in every language.
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets only texts that go through L10n. The buttons' texts also pass through buttonText(), as on
// the other cards of the page.
void GlobalHostCard::retranslate() {
  heading_->setText(L10n::text(u"AI 工具"_s));
  skillsLabel_->setText(L10n::text(u"技能目录"_s));
  rulesLabel_->setText(L10n::text(u"规则文件"_s));
  recordsLabel_->setText(L10n::text(u"本机管理记录"_s));
  note_->setText(L10n::text(u"MCP 和插件按各自的用户范围管理。"_s));
  manageMCP_->setText(buttonText(L10n::text(u"管理 MCP 服务"_s)));
  managePlugins_->setText(buttonText(L10n::text(u"管理插件"_s)));
}

}  // namespace lumarc
