/*
 * Shows the draft of the global configuration and sends every change of it to the model. No
 * handler here edits the draft itself: a tick, a method or a query goes to
 * GlobalConfigurationModel, whose signals bring the card back to showDraft(), showSkills() or
 * showState(). showDraft() redoes everything, showSkills() the search results and showState() the
 * buttons, the error and the method. Ids in the draft that the catalog or the fragments no longer
 * hold get rows of their own, so that they can still be removed.
 */
#include "LumarcApp/Views/UserLevel/GlobalDraftCard.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/SkillSearchRanking.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/ObservedToggle.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/SkillNoteMarker.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/UserLevel/GlobalPageParts.hpp"
#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRowSpacing = 12;
// The order is that of the combo box: index 0 is the symlink and 1 the copy. The handler of the
// box reads this array by index, and showState() and retranslate() count on the same order.
constexpr std::array<SkillInstallMethod, 2> kMethods = {SkillInstallMethod::symlink, SkillInstallMethod::copy};

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QFont smallCode() {
  QFont font = AppFont::code();
  font.setPixelSize(AppFont::metadata().pixelSize());
  return font;
}

// One row of an id nothing knows any more: the id, an optional orange word, and a remove button.
QWidget* unavailableRow(const QString& id, const QString& word, const QString& button, QWidget* parent,
                        std::function<void()> remove) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new IdentifierLabel(id, AppFont::code(), AppColor::ink, row), 1);
  // Skills pass a word here; fragments pass an empty one and get no label.
  if (!word.isEmpty()) line->addWidget(new TokenLabel(word, AppFont::body(), SystemColor::orange, row));
  auto* removeButton = new QPushButton(buttonText(button), row);
  removeButton->setAutoDefault(false);
  // The row is the context of the connection, so the handler goes when the row is deleted.
  QObject::connect(removeButton, &QPushButton::clicked, row, std::move(remove));
  line->addWidget(removeButton);
  return row;
}

}  // namespace

// Passes on the list's own calculation, so that the height for a number of matches has one source.
int GlobalDraftCard::skillListHeight(std::size_t matches) {
  return GlobalSkillList::listHeight(matches);
}

// Widgets are made without texts, then the signals are connected, and retranslate() at the end
// fills in both texts and state through showDraft().
GlobalDraftCard::GlobalDraftCard(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"global.draftCard"_s);
  QVBoxLayout* stack = contentLayout();
  GlobalConfigurationModel& configuration = model_.globalConfiguration();

  auto* header = new QHBoxLayout;
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  // The page's main action, in the prominent look the projects page gives its own.
  preview_ = new ActionButton({}, ActionButton::Style::prominent, {}, this);
  preview_->setObjectName(u"global.preview"_s);
  header->addWidget(heading_);
  header->addStretch(1);
  header->addWidget(preview_);
  stack->addLayout(header);
  firstNote_ = makeNote(this);
  stack->addWidget(firstNote_);
  error_ = new TokenLabel({}, AppFont::body(), SystemColor::red, this);
  error_->setObjectName(u"global.error"_s);
  error_->setWordWrap(true);
  stack->addWidget(error_);

  auto* methodGroup = new QVBoxLayout;
  methodGroup->setSpacing(6);
  methodLabel_ = new TokenLabel({}, AppFont::semibold(AppFont::secondary()), AppColor::ink, this);
  method_ = new QComboBox(this);
  method_->setObjectName(u"global.installMethod"_s);
  // Two empty entries reserve indexes 0 and 1; retranslate() gives them their texts, so a language
  // change does not touch the current choice.
  method_->addItems({QString(), QString()});
  methodGroup->addWidget(methodLabel_);
  methodGroup->addWidget(method_, 0, Qt::AlignLeft);
  stack->addLayout(methodGroup);
  methodNote_ = makeNote(this);
  stack->addWidget(methodNote_);

  search_ = new SkillSearchField(this);
  search_->setObjectName(u"global.search"_s);
  stack->addWidget(search_);
  // The list gets two functions: one builds a row, the other sets its tick and whether it can be
  // used. Keeping them apart lets a change of the draft update a row without building it again.
  skillList_ = new GlobalSkillList(
      [this](const SkillEntry& skill, QWidget* parent) { return makeSkillRow(skill, parent); },
      [this](QWidget& row, const SkillEntry& skill) { showSkillState(row, skill); }, this);
  stack->addWidget(skillList_);
  noMatch_ = new TokenLabel({}, AppFont::body(), AppColor::ink, this);
  noMatch_->setWordWrap(true);
  stack->addWidget(noMatch_);
  unavailableSkills_ = new QWidget(this);
  makeColumn(unavailableSkills_, 6);
  stack->addWidget(unavailableSkills_);
  stack->addWidget(new Divider(this));

  fragmentsHeading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  stack->addWidget(fragmentsHeading_);
  fragments_ = new QWidget(this);
  makeColumn(fragments_, kRowSpacing);
  stack->addWidget(fragments_);
  unavailableFragments_ = new QWidget(this);
  makeColumn(unavailableFragments_, 6);
  stack->addWidget(unavailableFragments_);
  stack->addWidget(new Divider(this));
  // The box's long sentence wraps in a label of its own (a check box never wraps its text); a click on the
  // sentence switches the box as a click on a box's own text does.
  auto* takeOverRow = new QHBoxLayout;
  takeOver_ = new QCheckBox(this);
  takeOver_->setObjectName(u"global.takeOver"_s);
  takeOverText_ = new TokenLabel({}, AppFont::body(), AppColor::ink, this);
  takeOverText_->setWordWrap(true);
  // A label has no click signal, so eventFilter() watches for the mouse release.
  takeOverText_->installEventFilter(this);
  takeOverRow->addWidget(takeOver_, 0, Qt::AlignTop);
  takeOverRow->addWidget(takeOverText_, 1);
  stack->addLayout(takeOverRow);
  takeOverNote_ = makeNote(this);
  stack->addWidget(takeOverNote_);

  connect(preview_, &QPushButton::clicked, this,
          [this] { presentPlan(model_, model_.globalConfiguration().prepareDeployment()); });
  // activated comes only from a choice by the user. The setCurrentIndex() in showState() does not
  // trigger it and so writes nothing back to the draft.
  connect(method_, &QComboBox::activated, this, [this](int index) {
    model_.globalConfiguration().setInstallMethod(kMethods.at(static_cast<std::size_t>(index)));
  });
  connect(search_, &SkillSearchField::queryEdited, &configuration, &GlobalConfigurationModel::setQuery);
  // toggled fires for changes by code as well, which is why showState() blocks the box's signals
  // while it sets the tick.
  connect(takeOver_, &QCheckBox::toggled, &configuration, &GlobalConfigurationModel::setTakeOverExisting);
  connect(&configuration, &GlobalConfigurationModel::takeOverExistingChanged, this, &GlobalDraftCard::showState);
  connect(&configuration, &GlobalConfigurationModel::errorChanged, this, &GlobalDraftCard::showState);
  connect(&configuration, &GlobalConfigurationModel::queryChanged, this, &GlobalDraftCard::showSkills);
  connect(&configuration, &GlobalConfigurationModel::draftChanged, this, &GlobalDraftCard::showDraft);
  // The boxes can be used only after an inspection, so a new or lost one redraws the whole draft
  // and not just the preview button.
  connect(&configuration, &GlobalConfigurationModel::inspectionChanged, this, &GlobalDraftCard::showDraft);
  connect(&model_, &AppModel::snapshotChanged, this, &GlobalDraftCard::showDraft);
  // What the rows name their sources by; the matches themselves may stay the same.
  connect(&model_, &AppModel::sourceOriginsChanged, this, [this] {
    // The origins are an input of the search, so the matches are worked out again before the rows
    // are remade.
    showSkills();
    skillList_->remake();
  });
  // The order and number of matches do not depend on the previews here, so remaking the rows is
  // enough.
  connect(&model_, &AppModel::sourcePreviewsChanged, skillList_, &GlobalSkillList::remake);
  connect(&model_, &AppModel::isWorkingChanged, this, &GlobalDraftCard::showState);

  retranslate();
}

// The full redraw, for when the draft, the inspection, the snapshot or the language changes. The
// three parts read the model separately and do not build on one another's results.
void GlobalDraftCard::showDraft() {
  showSkills();
  showFragments();
  showState();
}

// Sets what needs no new rows, which makes it cheap enough to run whenever the model starts or
// stops working.
void GlobalDraftCard::showState() {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  const bool inspected = configuration.inspection().has_value();
  // A plan needs an inspection of the host to start from, and none can be asked for while the
  // model is busy.
  preview_->setEnabled(inspected && !model_.isWorking());
  error_->setVisible(configuration.error().has_value());
  if (configuration.error()) error_->setText(L10n::text(*configuration.error()));
  // A draft without a method is shown as the symlink, the recommended choice. This is display
  // only; the draft keeps its empty value until the user chooses.
  const SkillInstallMethod shown = configuration.draft().installMethod.value_or(SkillInstallMethod::symlink);
  method_->setCurrentIndex(shown == SkillInstallMethod::copy ? 1 : 0);
  // Without the blocker, setChecked() would emit toggled and send the model's own value back to
  // it.
  const QSignalBlocker quiet(takeOver_);
  takeOver_->setChecked(configuration.takeOverExisting());
}

// Works out the matches again and hands them to the list, then rebuilds the rows of unavailable
// skills. The query is read from the model, not from the field, so both show the same one.
void GlobalDraftCard::showSkills() {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  const GlobalConfigurationDraft& draft = configuration.draft();
  const auto& entries = model_.snapshot().catalog.entries;
  const std::string query = configuration.query().toStdString();
  // The filter runs first, over the catalog and the source origins; nameMatchesFirst() then only
  // settles the order of what is left.
  std::vector<SkillEntry> matches =
      nameMatchesFirst(matchingSkills(entries, query, std::nullopt, model_.sourceOrigins()), query, entries);
  search_->setQuery(configuration.query());

  // The list and the message take turns: exactly one of them is set visible.
  skillList_->setVisible(!matches.empty());
  noMatch_->setVisible(matches.empty());
  skillList_->setSkills(std::move(matches));

  clearChildren(unavailableSkills_);
  for (const std::string& id : draft.skillIDs) {
    // Compared with the whole catalog and not with the matches, or a search would make ticked
    // skills look unavailable. With a and b in the draft and a and c in the catalog, only b gets a
    // row.
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const SkillEntry& e) { return e.id == id; });
    if (known) continue;
    QWidget* row = unavailableRow(QString::fromStdString(id), L10n::text(u"技能不可用"_s), L10n::text(u"移除"_s),
                                  unavailableSkills_, [this, id] { model_.globalConfiguration().setSkill(id, false); });
    unavailableSkills_->layout()->addWidget(row);
    // A child made inside a parent that is already visible does not appear by itself at once, so
    // it is shown explicitly.
    row->show();
  }
  unavailableSkills_->setVisible(!unavailableSkills_->findChildren<QWidget*>().isEmpty());
}

// The skill as the skill chooser names it: its name, then its source as the user knows it (beside a long name
// it loses its leading folders, whole in its tooltip; its menu copies the library id, which is not shown);
// then the description.
QWidget* GlobalDraftCard::makeSkillRow(const SkillEntry& skill, QWidget* parent) {
  // Builds only the fixed parts of the row. The tick and the enabled state are missing here and
  // come from showSkillState().
  auto* row = new QWidget(parent);
  auto* texts = new QVBoxLayout(row);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(3);
  auto* box = new ObservedToggle(row);
  const QString id = QString::fromStdString(skill.id);
  box->setObjectName(u"global.skill."_s + id);
  // The box has no text of its own, as the name stands in a label beside it; assistive tools need
  // the name here.
  box->setAccessibleName(QString::fromStdString(skill.slug));
  // A click asks the model for the change, and the tick is set from the draft by showSkillState().
  // The id is captured by value because the entry need not outlive this call.
  connect(box, &ObservedToggle::toggleRequested, this,
          [this, id = skill.id](bool wanted) { model_.globalConfiguration().setSkill(id, wanted); });
  // The box stands on the name's line, centred on it, and the description starts under the name.
  auto* title = new QHBoxLayout;
  title->setSpacing(7);
  title->addWidget(box, 0, Qt::AlignVCenter);
  auto* name = new TokenLabel(QString::fromStdString(skill.slug), AppFont::semibold(AppFont::body()),
                              AppColor::ink, row);
  name->setObjectName(u"global.skillName"_s);
  title->addWidget(name, 0, Qt::AlignVCenter);
  // A skill without a note yields no marker, and the source then follows the name directly.
  if (QWidget* marker = skillNoteMarker(skill, *row)) title->addWidget(marker, 0, Qt::AlignVCenter);
  auto* source = new IdentifierLabel(QString::fromStdString(SkillSourceAddresses(model_).of(skill)),
                                     smallCode(), SystemColor::secondary, Qt::ElideLeft, row);
  source->setObjectName(u"global.skillSource"_s);
  source->setCopiedIdentifier(id);
  title->addWidget(source, 1, Qt::AlignVCenter);
  texts->addLayout(title);
  // One line, whole in its tooltip: the rows are of one height so that only those in view need be made.
  auto* description = new QHBoxLayout;
  description->setSpacing(0);
  // The indent is the width of the box plus the gap of 7 after it: a box 16 wide gives 23, the
  // position where the name begins.
  description->addSpacing(box->sizeHint().width() + title->spacing());
  description->addWidget(new OneLineLabel(QString::fromStdString(skill.description), AppFont::secondary(),
                                          SystemColor::secondary, row), 1);
  texts->addLayout(description);
  // Any spare height goes below the texts, so they stay at the top of the row.
  texts->addStretch(1);
  return row;
}

// Takes a row made by makeSkillRow() and finds the box by its type. The result is used without a
// null check, so a row must always contain an ObservedToggle.
void GlobalDraftCard::showSkillState(QWidget& row, const SkillEntry& skill) const {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  auto* box = row.findChild<ObservedToggle*>();
  const bool ticked = contains(configuration.draft().skillIDs, skill.id);
  box->setChecked(ticked);
  // Unticking a blocked skill must stay possible: only ticking one is refused.
  box->setEnabled(configuration.inspection().has_value() &&
                  (ticked || skill.integrity != AppModel::kBlockedIntegrity));
}

// Replaces all boxes and bodies on each call, then the rows for fragments that are gone. Fragments
// are not filtered by the search, which covers skills only.
void GlobalDraftCard::showFragments() {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  const GlobalConfigurationDraft& draft = configuration.draft();
  const bool inspected = configuration.inspection().has_value();
  const auto& templates = model_.snapshot().templates;

  clearChildren(fragments_);
  for (const TemplateRecord& fragment : templates) {
    auto* box = new ObservedToggle(fragments_);
    const QString title = QString::fromStdString(fragment.title);
    // The title of a local fragment is the user's own text and shown as written; other titles are
    // looked up for translation.
    box->setText(buttonText(fragment.isLocal ? title : L10n::text(title)));
    box->setChecked(contains(draft.instructionIDs, fragment.id));
    // Without an inspection the boxes still show the draft but cannot be changed.
    box->setEnabled(inspected);
    connect(box, &ObservedToggle::toggleRequested, this,
            [this, id = fragment.id](bool wanted) { model_.globalConfiguration().setInstruction(id, wanted); });
    // The body and the heading of the group are made without a parent and handed to the group.
    auto* body = new TokenLabel(QString::fromStdString(fragment.body), AppFont::code(), AppColor::ink);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* group = new DisclosureGroup(new TokenLabel(L10n::text(u"查看规则正文"_s), AppFont::body(), AppColor::ink),
                                      body, fragments_);
    fragments_->layout()->addWidget(box);
    fragments_->layout()->addWidget(group);
    box->show();
    group->show();
  }

  clearChildren(unavailableFragments_);
  for (const std::string& id : draft.instructionIDs) {
    // The same rule as for skills: an id is unavailable when no fragment in the snapshot carries
    // it. It stays in the draft until the user presses remove.
    const bool known =
        std::any_of(templates.begin(), templates.end(), [&](const TemplateRecord& t) { return t.id == id; });
    if (known) continue;
    QWidget* row =
        unavailableRow(QString::fromStdString(id), {}, L10n::text(u"移除不可用的片段"_s), unavailableFragments_,
                       [this, id] { model_.globalConfiguration().setInstruction(id, false); });
    unavailableFragments_->layout()->addWidget(row);
    row->show();
  }
  unavailableFragments_->setVisible(!unavailableFragments_->findChildren<QWidget*>().isEmpty());
}

// The click is passed on to the check box, so it takes the same way through toggled to the model
// as a click on the box. Returning true ends the event here; everything else goes to the base
// class.
bool GlobalDraftCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == takeOverText_ && event->type() == QEvent::MouseButtonRelease) {
    takeOver_->click();
    return true;
  }
  return SurfaceCard::eventFilter(watched, event);
}

void GlobalDraftCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Also serves as the first fill, called at the end of the constructor.
void GlobalDraftCard::retranslate() {
  heading_->setText(L10n::text(u"全局配置草稿"_s));
  preview_->setText(buttonText(L10n::text(u"预览变更"_s)));
  firstNote_->setText(L10n::text(u"勾选只保存草稿；批准计划后才会写入全局目录。"_s));
  methodLabel_->setText(L10n::text(u"技能安装方式"_s));
  // Reads the label's text, so it must come after the label has been translated; the take-over box
  // below does the same.
  method_->setAccessibleName(methodLabel_->text());
  method_->setItemText(0, L10n::text(u"软链接（推荐）"_s));
  method_->setItemText(1, L10n::text(u"复制独立文件"_s));
  methodNote_->setText(L10n::text(
      u"这里的安装方式只用于当前用户的用户级技能；项目中的技能按项目页所选的方式安装。软链接指向 ~/.ombrel 中的固定版本；复制后的文件可独立编辑。"_s));
  noMatch_->setText(L10n::text(u"没有匹配的技能，请调整搜索或先加入技能库。"_s));
  fragmentsHeading_->setText(L10n::text(u"AGENTS 片段"_s));
  takeOverText_->setText(L10n::text(u"接管所选资源的已有同名内容，并保留原始备份"_s));
  takeOver_->setAccessibleName(takeOverText_->text());
  takeOverNote_->setText(L10n::text(u"默认保留已有内容；接管后可恢复原始版本。用户后续改动会阻止覆盖或还原。"_s));
  // The rows made in showSkills() and showFragments() contain translated words and the error is
  // translated when shown, so they are filled again.
  showDraft();
}

}  // namespace lumarc
