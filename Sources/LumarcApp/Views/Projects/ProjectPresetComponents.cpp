/*
 * Builds the widgets for the plugins and MCP servers in a project's draft, one block per component
 * on a single card. Each block copies the ids or records its buttons need into their handlers, so
 * a click never reads the project record. The model and the set of ticks are captured by reference
 * instead, so both must outlive the card. A closure in each block decides whether its preview
 * button is enabled, first while building and again on isWorkingChanged. Nothing here follows the
 * draft, so a removal shows only once the card is built anew.
 */
#include "LumarcApp/Views/Projects/ProjectPresetComponents.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/WrappedCheckBox.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

TokenLabel* note(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new TokenLabel(text, font, SystemColor::secondary, parent);
  label->setWordWrap(true);
  return label;
}

QWidget* componentTitle(const QString& title, const QString& detail, QWidget* parent) {
  auto* head = new QWidget(parent);
  auto* stack = new QVBoxLayout(head);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  stack->addWidget(new TokenLabel(title, AppFont::semibold(AppFont::body()), AppColor::ink, head));
  stack->addWidget(new TokenLabel(detail, AppFont::metadata(), SystemColor::secondary, head));
  return head;
}

QWidget* userScopeWarning(QWidget* parent) {
  return new SymbolLabel(u"person.crop.circle.badge.exclamationmark"_s,
                         L10n::text(u"使用范围：这个 AI 工具的所有项目。"_s), AppFont::metadata(),
                         SystemColor::orange, parent);
}

// Auto-default is switched off because a push button inside a dialog has it by default, and Enter
// could then press it.
QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* pushButton = new QPushButton(buttonText(text), parent);
  pushButton->setObjectName(name);
  pushButton->setAutoDefault(false);
  return pushButton;
}

QWidget* pluginBlock(AppModel& model, const ProjectRecord& project, const PresetPluginReference& reference,
                     PluginAcknowledgements& acknowledged, QWidget* parent) {
  const std::string key = project.id + "|" + reference.id();
  auto* block = new QWidget(parent);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  stack->addWidget(componentTitle(utf8(reference.name),
                                  QString::fromUtf8(displayName(reference.host)) + u" · "_s +
                                      L10n::text(QString::fromUtf8(displayName(reference.scope))) + u" · "_s +
                                      utf8(reference.manifestDigest.substr(0, 10)),
                                  block));
  if (reference.scope == PluginLifecycleScope::user) stack->addWidget(userScopeWarning(block));
  QCheckBox* reviewed =
      addWrappedCheckBox(*stack, L10n::text(u"我已核对完整插件包，包含自动运行脚本、命令及其他可运行组件。"_s),
                         AppFont::secondary(), block)
          .box;
  reviewed->setObjectName(u"projects.components.acknowledge."_s + utf8(reference.id()));
  // The stored tick is restored before toggled is connected, so building the block does not run
  // the handler that writes to the set.
  reviewed->setChecked(acknowledged.contains(key));
  auto* row = new QHBoxLayout;
  auto* preview = button(L10n::text(u"预览插件计划"_s),
                         u"projects.components.previewPlugin."_s + utf8(reference.id()), block);
  auto* remove = button(L10n::text(u"从草稿移除"_s),
                        u"projects.components.removePlugin."_s + utf8(reference.id()), block);
  row->addWidget(preview);
  row->addStretch(1);
  row->addWidget(remove);
  stack->addLayout(row);

  // Reads the set and the model afresh at each run, and both conditions must hold: a ticked block
  // goes disabled while the model works and is enabled again afterwards without a new tick.
  const auto enable = [&model, &acknowledged, key, preview] {
    preview->setEnabled(acknowledged.contains(key) && !model.isWorking());
  };
  enable();
  // The set is changed first, because enable() looks the key up in it; the other way round the
  // button would lag one tick behind.
  QObject::connect(reviewed, &QCheckBox::toggled, preview, [&acknowledged, key, enable](bool on) {
    if (on) {
      acknowledged.insert(key);
    } else {
      acknowledged.erase(key);
    }
    enable();
  });
  // With preview as the context object, Qt drops the connection when the button is destroyed, so a
  // later signal from the model cannot reach the captured pointer.
  QObject::connect(&model, &AppModel::isWorkingChanged, preview, enable);
  // The tick is looked up at the click and handed on with the request, so the model is told what
  // the set holds and need not rely on the button's state.
  QObject::connect(preview, &QPushButton::clicked, &model, [&model, &acknowledged, key, reference] {
    model.preparePresetPlugin(reference, acknowledged.contains(key));
  });
  const std::string id = reference.id();
  // The first argument names a plugin and the second an MCP draft; the unused one is nullopt. The
  // MCP block passes them the other way round.
  QObject::connect(remove, &QPushButton::clicked, &model,
                   [&model, id] { model.removePresetComponent(id, std::nullopt); });
  return block;
}

QWidget* mcpBlock(AppModel& model, const MCPConfigurationDraft& draft, const MCPDraftPlanner& planMCP,
                  QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  stack->addWidget(componentTitle(utf8(draft.name),
                                  QString::fromUtf8(displayName(draft.host)) + u" · "_s +
                                      L10n::text(QString::fromUtf8(displayName(draft.scope))) + u" · "_s +
                                      utf8(draft.transport),
                                  block));
  if (draft.scope == MCPConfigurationScope::user) stack->addWidget(userScopeWarning(block));
  QFont code = AppFont::code();
  code.setPixelSize(AppFont::metadata().pixelSize());
  stack->addWidget(new PathLabel(utf8(draft.commandOrURL), code, SystemColor::secondary, block));
  if (!draft.envKeys.empty()) {
    QStringList names;
    for (const std::string& name : draft.envKeys) names << utf8(name);
    stack->addWidget(note(L10n::tr(LocalizedText(u"环境变量引用：%@（只保存名称）"_s, {names.join(L10n::text(u"、"_s))})),
                          AppFont::metadata(), block));
  }
  auto* row = new QHBoxLayout;
  const std::string id = draft.presetID();
  auto* preview =
      button(L10n::text(u"预览 MCP 计划"_s), u"projects.components.previewMCP."_s + utf8(id), block);
  auto* remove = button(L10n::text(u"从草稿移除"_s), u"projects.components.removeMCP."_s + utf8(id), block);
  row->addWidget(preview);
  row->addStretch(1);
  row->addWidget(remove);
  stack->addLayout(row);
  // Whether there is a planner is settled here once, so the closure holds a bool and not a copy of
  // the function; only the busy state is read again later.
  const auto enable = [&model, preview, available = static_cast<bool>(planMCP)] {
    preview->setEnabled(available && !model.isWorking());
  };
  enable();
  QObject::connect(&model, &AppModel::isWorkingChanged, preview, enable);
  // Calling an empty std::function throws std::bad_function_call, so the click is connected only
  // when a planner was given. Planner and draft are copied, as both arguments may be gone by the
  // time of the click.
  if (planMCP)
    QObject::connect(preview, &QPushButton::clicked, preview, [planMCP, draft] { planMCP(draft); });
  QObject::connect(remove, &QPushButton::clicked, &model,
                   [&model, id] { model.removePresetComponent(std::nullopt, id); });
  return block;
}

}  // namespace

QWidget* makeProjectPresetComponents(AppModel& model, const ProjectRecord& project,
                                     PluginAcknowledgements& acknowledged, const MCPDraftPlanner& planMCP,
                                     QWidget& parent) {
  // Callers must test for null before placing the card. A card that is returned belongs to
  // `parent` through Qt's ownership but is in no layout yet.
  if (project.draftPlugins.empty() && project.draftMCPServers.empty()) return nullptr;
  auto* card = new SurfaceCard(false, &parent);
  card->setObjectName(u"projects.components"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(16);
  stack->addWidget(new SymbolLabel(u"rectangle.3.group"_s, L10n::text(u"预设中的插件与 MCP"_s),
                                   AppFont::heading(), AppColor::ink, card));
  stack->addWidget(note(
      L10n::text(u"这些组件已保存在草稿。逐项核对使用范围并预览计划，批准后才会安装、启用或写入连接配置。"_s),
      AppFont::secondary(), card));
  // A divider follows each block, the last one too, which sets it off from the closing note: two
  // plugins and one MCP draft give three blocks and three dividers.
  for (const PresetPluginReference& reference : project.draftPlugins) {
    stack->addWidget(pluginBlock(model, project, reference, acknowledged, card));
    stack->addWidget(new Divider(card));
  }
  for (const MCPConfigurationDraft& draft : project.draftMCPServers) {
    stack->addWidget(mcpBlock(model, draft, planMCP, card));
    stack->addWidget(new Divider(card));
  }
  stack->addWidget(
      note(L10n::text(u"从草稿移除不会卸载插件或删除已有 MCP 配置。"_s), AppFont::metadata(), card));
  return card;
}

}  // namespace lumarc
