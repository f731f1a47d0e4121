/*
 * Assembles the AI access page and carries data between the model and the cards. The page itself
 * holds only the chosen host and the program copy last found. detect() renews the copy, reread()
 * renews the host configurations and pending plans, and both end in showConnection(), which
 * derives the connection card afresh. Showing the page runs detect() at once and reread() a turn
 * of the event loop later; reload() runs them back to back, and a change of host needs neither.
 */
#include "LumarcApp/Views/AIAccess/AIAccessView.hpp"

#include <QEvent>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessConnectionCard.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessGuide.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessPendingPlansCard.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessProgramCard.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

}  // namespace

AIAccessView::AIAccessView(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
  setObjectName(u"page.aiAccess"_s);
  plainScrolling(*this);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);

  auto* content = new QWidget;
  QVBoxLayout* stack = stackedColumn(content, kSpacing);
  header_ = new PageHeader(u"AI ACCESS"_s, {}, {}, content);
  programCard_ = new AIAccessProgramCard(content);
  connectionCard_ = new AIAccessConnectionCard(content);
  auto* usageCard = new AIAccessUsageCard(content);
  pendingPlans_ = new AIAccessPendingPlansCard(model_, content);
  technicalDetails_ = new AIAccessTechnicalDetails(content);
  for (QWidget* part : {static_cast<QWidget*>(header_), static_cast<QWidget*>(programCard_),
                        static_cast<QWidget*>(connectionCard_), static_cast<QWidget*>(usageCard),
                        static_cast<QWidget*>(pendingPlans_), static_cast<QWidget*>(technicalDetails_)}) {
    stack->addWidget(part);
  }
  // Takes up the spare height, so the cards stay together at the top of a tall window.
  stack->addStretch(1);
  setWidget(content);
  // setWidget gives the content a background of its own; the page lies on the detail column's.
  content->setAutoFillBackground(false);

  connect(programCard_, &AIAccessProgramCard::refreshRequested, this, &AIAccessView::recheck);
  connect(connectionCard_, &AIAccessConnectionCard::hostChosen, this, &AIAccessView::setHost);
  // Reads host_ at the moment of the click, so the plan is prepared for the host then chosen, not
  // the one shown when the connection was made.
  connect(connectionCard_, &AIAccessConnectionCard::prepareRequested, this,
          [this] { model_.prepareAIAccess(host_); });
  connect(connectionCard_, &AIAccessConnectionCard::serversRequested, this,
          [this] { model_.setSection(NavigationItem::mcp); });
  // The loop works because the three signals share one member function type; a signal with other
  // parameters needs a connect of its own.
  for (const auto changed : {&AppModel::mcpConfigInspectionsChanged, &AppModel::isWorkingChanged,
                             &AppModel::aiAccessErrorChanged}) {
    connect(&model_, changed, this, &AIAccessView::showConnection);
  }
  connect(&model_, &AppModel::pendingPlansChanged, pendingPlans_, &AIAccessPendingPlansCard::showPlans);
  connect(&model_, &AppModel::changedPlansChanged, pendingPlans_, &AIAccessPendingPlansCard::showPlans);
  // The plan sheet closed, approved or cancelled: show what came of it.
  connect(&model_, &AppModel::planPresentedChanged, this, [this] {
    // Acts only when no plan is presented any more, so the opening of the sheet starts no new
    // search.
    if (!model_.planPresented()) reload();
  });

  showConnection();
  retranslate();
}

void AIAccessView::setHost(MCPHost host) {
  assertMainThread();
  // The picker also reports a click on the host already shown; returning here keeps the current
  // error on the card in that case.
  if (host == host_) return;
  host_ = host;
  // Both hosts' files were read together: the new host's state is at hand.
  model_.setAiAccessError(std::nullopt);
  showConnection();
}

// detect() goes first, so the state shown after reread() compares the fresh configurations with
// the fresh copy.
void AIAccessView::reload() {
  detect();
  reread();
}

// Only a search the user asked for is stamped, after the work is done. The format counts 24 hours:
// five past nine in the evening reads 21:05:00.
void AIAccessView::recheck() {
  reload();
  programCard_->showRechecked(QLocale().toString(QTime::currentTime(), u"HH:mm:ss"_s));
}

void AIAccessView::detect() {
  assertMainThread();
  std::vector<MCPAccessInstallation::Examined> searched = model_.companionSearch();
  // Cleared before the search, so a copy found earlier that is no longer usable does not linger.
  installation_.reset();
  // The first usable place wins. With findings missing, usable, usable the second is taken and the
  // third ignored, though the card still lists all three.
  for (const MCPAccessInstallation::Examined& place : searched) {
    if (place.finding != MCPAccessInstallation::Finding::usable) continue;
    installation_ = MCPAccessInstallation{place.candidate.executableURL, place.candidate.origin};
    break;
  }
  programCard_->showInstallation(installation_, std::move(searched));
  showConnection();
}

void AIAccessView::reread() {
  assertMainThread();
  // Cleared before the reads, so an error set while they run is not wiped.
  model_.setAiAccessError(std::nullopt);
  model_.refreshMCPConfigurations();
  model_.refreshPendingPlans();
  // Called outright, so the card is brought up to date even if the reads emit no change signal.
  showConnection();
}

void AIAccessView::showConnection() {
  AIAccessConnection connection;
  connection.host = host_;
  connection.state = AIAccessState::derive(model_, host_, installation_);
  // Built from the state just derived, so the launch command and the connection state speak of the
  // same host and the same copy.
  connection.launchDraft = connection.state.launchDraft(host_, model_.runtimePaths());
  connection.error = model_.aiAccessError();
  connectionCard_->showConnection(std::move(connection));
}

void AIAccessView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  // The program is looked for before the first paint, so that the page never flashes "not found"; the
  // host files are re-read once the page has painted.
  detect();
  // With the page as the timer's context, the pending call is dropped if the page is destroyed
  // first.
  QTimer::singleShot(0, this, &AIAccessView::reread);
}

void AIAccessView::changeEvent(QEvent* event) {
  QScrollArea::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets the header alone; the cards answer the language change in their own changeEvent().
void AIAccessView::retranslate() {
  header_->setTexts(u"AI ACCESS"_s, L10n::text(u"把鸾匣接入 AI 工具"_s),
                    L10n::text(u"让 Codex 或 Claude Code 查询技能、查看项目并准备变更计划。无需另外安装技能。"_s));
}

}  // namespace lumarc
