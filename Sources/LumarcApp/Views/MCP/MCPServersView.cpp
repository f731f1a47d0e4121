#include "LumarcApp/Views/MCP/MCPServersView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/MCP/MCPConfigSheet.hpp"
#include "LumarcApp/Views/MCP/MCPServerDetail.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

}  // namespace

MCPServersView::MCPServersView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"page.mcp"_s);
  confirmer_ = [this](const QString& title, const QString& message, const QString& confirm,
                      std::function<void(bool)> answer) {
    ConfirmationDialog::ask(*this, {title, message, confirm, L10n::text(u"取消"_s)}, std::move(answer));
  };
  // The list runs the page's whole height beside everything else, as the skill library's does: in the
  // smallest window it still shows a good number of servers, where under the header it kept about two.
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(kSpacing);
  list_ = new MCPServerList(model_, this);
  columns->addWidget(list_);
  // The column beside it scrolls rather than squeezing its cards until their texts are cut, where the window
  // leaves it little height (a question waiting under it takes a good part of the window). It is the one
  // scroll area of the column: the detail lies in it at its whole height, so that the selected server's cards
  // read in the page's height once scrolled to, not through a view cut to what the column shows of it.
  auto* scroller = new SteadyScrollArea(this);
  scroller_ = scroller;
  plainScrolling(*scroller);
  scroller->viewport()->setAutoFillBackground(false);
  auto* content = new FittingColumn(FittingColumn::Asks::leastHeight);
  scroller->setWidget(content);
  // setWidget gives the content a background of its own; the page lies on the detail column's.
  content->setAutoFillBackground(false);
  columns->addWidget(scroller, 1);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"MCP SERVERS"_s, {}, {}, this);
  stack->addWidget(header_);

  // The badges carry over to a second line where a narrow window (or a longer language) leaves no room.
  auto* badges = new QWidget(this);
  badges->setObjectName(u"mcp.summary"_s);
  auto* flow = new FlowLayout(8, badges);
  targets_ = new StatusBadge({}, BadgeTone::accent, badges);
  servers_ = new StatusBadge({}, BadgeTone::neutral, badges);
  previewBadge_ = new StatusBadge({}, BadgeTone::warning, badges);
  credentialsBadge_ = new StatusBadge({}, BadgeTone::positive, badges);
  credentialsBadge_->setObjectName(u"mcp.credentialsBadge"_s);
  for (StatusBadge* badge : {targets_, servers_, previewBadge_, credentialsBadge_}) flow->addWidget(badge);
  stack->addWidget(badges);
  // The page's main action, as on every other page; its "+" is tinted like its text on every switch. On a
  // line of its own under the badges: beside them it left them too little of the column's width.
  add_ = new ActionButton({}, ActionButton::Style::prominent, u"plus"_s, this);
  add_->setObjectName(u"mcp.add"_s);
  stack->addWidget(add_, 0, Qt::AlignLeft);
  detail_ = new MCPServerDetail(model_, this);
  stack->addWidget(detail_, 1);

  connect(add_, &QPushButton::clicked, this, [this] { presentSheet(std::nullopt); });
  connect(detail_, &MCPServerDetail::editRequested, this, [this](const MCPObservedServer& server) {
    detail_->showFailure(std::nullopt);
    presentSheet(server);
  });
  connect(detail_, &MCPServerDetail::deleteRequested, this, &MCPServersView::confirmRemoval);
  // A search changes the detail only when it hides or shows the selected row.
  connect(list_, &MCPServerList::queryChanged, this, [this] {
    if (std::optional<MCPServerRecord> row = shownRow(); row != detail_->row()) detail_->show(row);
  });
  connect(&model_, &AppModel::mcpServersChanged, this, &MCPServersView::showDetail);
  connect(&model_, &AppModel::selectedMCPIDChanged, this, &MCPServersView::showDetail);
  connect(list_, &MCPServerList::serverChosen, this, &MCPServersView::bringDetailIntoView);
  connect(&model_, &AppModel::mcpServersChanged, this, &MCPServersView::showCounts);
  connect(&model_, &AppModel::mcpConfigInspectionsChanged, this, &MCPServersView::showCounts);
  connect(&model_, &AppModel::selectedProjectIDChanged, this, [this] { model_.refreshMCPConfigurations(); });
  retranslate();
  showDetail();
}

MCPConfigSheet* MCPServersView::openSheet() const { return window()->findChild<MCPConfigSheet*>(); }

void MCPServersView::presentSheet(std::optional<MCPObservedServer> server) {
  auto* sheet = new MCPConfigSheet(model_, std::move(server), window());
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
}

void MCPServersView::confirmRemoval(const MCPObservedServer& server) {
  detail_->showFailure(std::nullopt);
  confirmer_(L10n::text(u"删除 MCP 服务？"_s),
             L10n::text(u"只移除选中的服务配置，不卸载程序。预览并批准计划后才会写入；用户级配置会影响该工具的全部项目。"_s),
             L10n::text(u"生成删除计划"_s), [this, server](bool confirmed) {
               if (!confirmed) return;
               MCPConfigurationDraft removal;
               removal.name = server.name;
               removal.host = server.host;
               removal.scope = server.scope;
               removal.transport = server.transport;
               removal.commandOrURL = server.command;
               if (!model_.makeMCPConfigPlan(removal, server, true, false)) {
                 detail_->showFailure(L10n::tr(model_.actionMessage()));
               }
             });
}

std::optional<MCPServerRecord> MCPServersView::shownRow() const {
  const std::string selected = model_.selectedMCPID().toStdString();
  if (selected.empty()) return std::nullopt;
  for (const MCPServerRecord& shown : filteredMCPServers(model_.mcpServers(), list_->query())) {
    if (shown.id == selected) return shown;
  }
  return std::nullopt;
}

void MCPServersView::showDetail() { detail_->show(shownRow()); }

// A server the user chooses in the list is what they want to read: where the page's header, badges and
// button leave the detail only a strip of the column (a question under the page takes much of the window),
// the column scrolls to it, no further than needed: the whole detail where it fits, else its top at the
// view's top. Queued, so that the detail of the new server has its height first.
void MCPServersView::bringDetailIntoView() {
  if (!isVisible()) return;
  QTimer::singleShot(0, this, [this] {
    if (!detail_->isVisible()) return;
    QScrollBar& bar = *scroller_->verticalScrollBar();
    const int top = detail_->mapTo(scroller_->widget(), QPoint(0, 0)).y();
    const int bottom = top + detail_->height();
    const int view = scroller_->viewport()->height();
    int wanted = bar.value();
    if (bottom > wanted + view) wanted = std::min(top, bottom - view);
    if (top < wanted) wanted = top;
    bar.setValue(wanted);
  });
}

void MCPServersView::showCounts() {
  targets_->setText(L10n::tr(LocalizedText(u"%@ 个配置目标"_s, {static_cast<qint64>(model_.mcpConfigInspections().size())})));
  servers_->setText(L10n::tr(LocalizedText(u"%@ 个服务"_s, {static_cast<qint64>(model_.mcpServers().size())})));
  // "Credentials are kept as references only" holds while no listed server keeps one as plain text.
  const auto& inspections = model_.mcpConfigInspections();
  const bool plainText =
      std::any_of(inspections.begin(), inspections.end(), [](const MCPConfigurationInspection& file) {
        return std::any_of(file.servers.begin(), file.servers.end(),
                           [](const MCPObservedServer& server) { return server.plainTextCredential; });
      });
  credentialsBadge_->setVisible(!plainText);
}

void MCPServersView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QTimer::singleShot(0, this, [this] { model_.refreshMCPConfigurations(); });
}

void MCPServersView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void MCPServersView::retranslate() {
  header_->setTexts(u"MCP SERVERS"_s, L10n::text(u"管理 AI 工具的 MCP 服务"_s),
                    L10n::text(u"查看 Codex 和 Claude Code 的 MCP 配置。修改前先生成计划，等你在本机批准；不会读取凭据值或启动服务。"_s));
  previewBadge_->setText(L10n::text(u"修改前预览并批准"_s));
  credentialsBadge_->setText(L10n::text(u"凭据只保留引用"_s));
  add_->setLabel(L10n::text(u"添加 MCP 服务"_s));
  showCounts();
}

}  // namespace lumarc
