#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/InstallMethodChoice.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"
#include "LumarcApp/Views/Projects/SkillChooser.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr char16_t kReplacedPurpose[] = u"把协作约定放进每个项目的受管块。";

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

TokenLabel* note(const QString& text, QWidget* parent) {
  auto* label = new TokenLabel(text, AppFont::secondary(), SystemColor::secondary, parent);
  label->setWordWrap(true);
  return label;
}

// The draft's two choices, the hosts and the install method, each led by what it chooses on a line of its own
// above its buttons, which go on to a next line where the detail is narrow.
constexpr int kChoiceSpacing = 6;

TokenLabel* choiceKey(const QString& key, const QString& name, QWidget* parent) {
  auto* label = new TokenLabel(key, AppFont::semibold(AppFont::secondary()), AppColor::ink, parent);
  label->setObjectName(name);
  return label;
}

QWidget* hostPicker(AppModel& model, const ProjectRecord& project, QWidget* parent) {
  auto* row = new QWidget(parent);
  QVBoxLayout* stack = stackedColumn(row, kChoiceSpacing);
  stack->addWidget(choiceKey(L10n::text(u"目标 AI 工具"_s), u"projects.hostsKey"_s, row));
  auto* hosts = new QWidget(row);
  auto* line = new FlowLayout(8, hosts);
  line->setContentsMargins(0, 0, 0, 0);
  for (const AgentHost host : kAllAgentHosts) {
    const QString name = QString::fromUtf8(toString(host));
    const bool chosen = project.agents.contains(std::string(toString(host)));
    // Host names are never translated. Drawn chosen as the install method below is.
    auto* button = new ActionButton(name, ActionButton::Style::plain, {}, hosts);
    button->setObjectName(u"projects.host."_s + name);
    showChosen(*button, chosen);
    // The draft is drawn again from the model's answer; until then the button shows what it showed.
    QObject::connect(button, &QPushButton::clicked, &model, [&model, host, button, chosen] {
      button->setChecked(chosen);
      model.toggleAgent(host);
    });
    line->addWidget(button);
  }
  stack->addWidget(hosts);
  return row;
}

// The method is one for the window, whichever project is shown: the line under the choice says which method
// the draft's next plan uses, that it holds for the plans of every project and that user-level skills have a
// choice of their own, and follows the choice as it changes.
QWidget* installMethodPicker(AppModel& model, QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  auto* choice = new InstallMethodChoice(u"projects.installMethod."_s, model.skillInstallMethod(), block);
  choice->setObjectName(u"projects.installMethod"_s);
  stack->addWidget(choiceKey(L10n::text(u"技能安装方式"_s), u"projects.installMethodKey"_s, block));
  stack->addWidget(choice);
  auto* next = note({}, block);
  next->setObjectName(u"projects.installMethodNext"_s);
  stack->addWidget(next);
  const auto show = [&model, choice, next] {
    choice->setMethod(model.skillInstallMethod());
    next->setText(L10n::text(
        model.skillInstallMethod() == SkillInstallMethod::copy
            ? u"下一份计划以复制独立文件的方式安装技能；这一选择用于每个项目的计划，用户级技能的安装方式在“全局配置”页另行选择。"_s
            : u"下一份计划以软链接的方式安装技能；这一选择用于每个项目的计划，用户级技能的安装方式在“全局配置”页另行选择。"_s));
  };
  show();
  QObject::connect(choice, &InstallMethodChoice::methodChosen, &model,
                   [&model](SkillInstallMethod method) { model.setSkillInstallMethod(method); });
  QObject::connect(&model, &AppModel::skillInstallMethodChanged, block, show);
  return block;
}

}  // namespace

QWidget* makeDraftCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.draft"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(15);
  auto* header = new QHBoxLayout;
  // The title wraps before the buttons beside it leave the card in a narrow detail.
  header->addWidget(wrappedLabel(L10n::text(u"项目配置草稿"_s), AppFont::heading(), AppColor::ink, card), 1);
  // On a line of its own under the title: beside it, a button with room around its text would make the
  // detail too wide to stand beside the project list in the smallest window.
  auto* usePreset = new ActionButton(L10n::text(u"使用预设…"_s), ActionButton::Style::plain, {}, card);
  usePreset->setObjectName(u"projects.usePreset"_s);
  connectUsePreset(model, project, *usePreset);
  auto* count = new TokenLabel(L10n::tr(LocalizedText(u"%@ 条"_s, {AppModel::draftItemCount(project)})),
                               AppFont::secondary(), SystemColor::secondary, card);
  count->setObjectName(u"projects.draftCount"_s);
  // As wide as the widest count, whatever the count now: the title beside it keeps its lines when a tick
  // changes the count, and the card keeps its height under the pointer.
  count->setFixedWidth(QFontMetrics(count->font()).horizontalAdvance(
                           L10n::tr(LocalizedText(u"%@ 条"_s, {std::int64_t{888}}))) + 1);
  count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->addWidget(count);
  stack->addLayout(header);
  stack->addWidget(usePreset, 0, Qt::AlignLeft);
  stack->addWidget(hostPicker(model, project, card));
  stack->addWidget(installMethodPicker(model, card));
  stack->addWidget(note(L10n::text(u"软链接指向 ~/.ombrel 中的固定版本；复制后的文件可独立编辑。"_s), card));
  stack->addWidget(new Divider(card));
  stack->addWidget(new SkillChooser(model, card));
  return card;
}

QWidget* makeFragmentsCard(AppModel& model, const ProjectRecord& project, QWidget& parent) {
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.fragments"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(10);
  // The badge goes whole under the title where the card is too narrow for both on one line.
  auto* header = new QWidget(card);
  auto* flow = new FlowLayout(10, header);
  flow->addWidget(new TokenLabel(L10n::text(u"AGENTS 片段"_s), AppFont::heading(), AppColor::ink, header));
  flow->addWidget(StatusBadge::fixed(L10n::text(u"写入 AGENTS.md / CLAUDE.md"_s), BadgeTone::neutral, header));
  stack->addWidget(header);

  const std::vector<TemplateRecord>& templates = model.snapshot().templates;
  const auto drafted = [&](const std::string& id) {
    return std::find(project.fragments.begin(), project.fragments.end(), id) != project.fragments.end();
  };
  for (const TemplateRecord& fragment : templates) {
    auto* row = new QPushButton(card);
    row->setObjectName(u"projects.fragment."_s + utf8(fragment.id));
    row->setFlat(true);
    row->setAutoDefault(false);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(9);
    const bool chosen = drafted(fragment.id);
    line->addWidget(new SymbolView(chosen ? u"checkmark.square.fill"_s : u"square"_s, 18,
                                   chosen ? AppColor::accentText : SystemColor::secondary, row),
                    0, Qt::AlignTop);
    QString title = utf8(fragment.title);
    QString purpose = utf8(fragment.purpose);
    if (!fragment.isLocal) {
      if (purpose == QString::fromUtf16(kReplacedPurpose))
        purpose = u"把协作规则用于项目，只更新鸾匣维护的部分。"_s;
      title = L10n::text(title);
      purpose = L10n::text(purpose);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new TokenLabel(title, AppFont::semibold(AppFont::secondary()), AppColor::ink, row);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    auto* purposeLabel = new TokenLabel(purpose, AppFont::metadata(), SystemColor::secondary, row);
    purposeLabel->setWordWrap(true);
    texts->addWidget(purposeLabel);
    line->addLayout(texts, 1);
    QFont idFont = AppFont::code();
    idFont.setPixelSize(AppFont::metadata().pixelSize());
    line->addWidget(new TokenLabel(u"#"_s + utf8(fragment.id), idFont, SystemColor::secondary, row), 0,
                    Qt::AlignTop);
    for (QWidget* child : row->findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button's fixed height would hold the row at one line: its purpose wraps in a narrow detail.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    const std::string id = fragment.id;
    QObject::connect(row, &QPushButton::clicked, &model, [&model, id] { model.toggleInstructionID(id); });
    stack->addWidget(row);
  }
  for (const std::string& id : project.fragments) {
    const bool known = std::any_of(templates.begin(), templates.end(),
                                   [&](const TemplateRecord& fragment) { return fragment.id == id; });
    if (known) continue;
    auto* line = new QHBoxLayout;
    line->addWidget(new TokenLabel(L10n::text(u"片段已删除，请移除引用后重新选择。"_s), AppFont::secondary(),
                                   SystemColor::red, card));
    line->addStretch(1);
    auto* remove = new QPushButton(buttonText(L10n::text(u"移除引用"_s)), card);
    remove->setObjectName(u"projects.removeFragment."_s + utf8(id));
    remove->setAutoDefault(false);
    QObject::connect(remove, &QPushButton::clicked, &model, [&model, id] { model.toggleInstructionID(id); });
    line->addWidget(remove);
    stack->addLayout(line);
  }
  stack->addWidget(note(
      L10n::text(
          u"只更新鸾匣起止标记之间的规则，保留文件中的其他内容。已有标记不完整或位置冲突时，会暂停写入并提示检查。"_s),
      card));
  return card;
}

void addProjectDetailCards(AppModel& model, const ProjectRecord& project, QVBoxLayout& column,
                           QWidget& parent, PluginAcknowledgements& acknowledged) {
  // The plans waiting for approval come first, right under the header's line that leads to them: they are
  // what the user is asked to decide.
  if (QWidget* waiting = makePendingPlansCard(model, project, parent)) column.addWidget(waiting);
  column.addWidget(makeDraftCard(model, project, parent));
  column.addWidget(makeFragmentsCard(model, project, parent));
  // A preset's MCP draft is planned as a new entry; the plan sheet shows it before anything is written.
  const MCPDraftPlanner planMCP = [&model](const MCPConfigurationDraft& draft) {
    model.makeMCPConfigPlan(draft, std::nullopt, false, false);
  };
  for (QWidget* card : {makeProjectPresetComponents(model, project, acknowledged, planMCP, parent),
                        makeObservationsCard(model, project, parent), makeIssuesCard(model, project, parent)}) {
    if (card) column.addWidget(card);
  }
}

}  // namespace lumarc
