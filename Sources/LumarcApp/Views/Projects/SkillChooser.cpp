/*
 * Fills a card with rows for choosing skills and keeps them in step with the model's search query.
 * The constructor builds the fixed parts once; showRows then replaces the rows, the count and the
 * remainder line, at the start and on each queryChanged. Typed text takes a round trip: the field
 * passes it to the model, and the rows are drawn from the model's filtered list, not from the
 * field. A row keeps no checked state: its mark is read from the selected project's draft while
 * the row is built, and a click only asks the model to toggle the skill.
 */
#include "LumarcApp/Views/Projects/SkillChooser.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/SkillNoteMarker.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/RebuiltContent.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Relies on AppFont sizing its metadata font in pixels: QFont::pixelSize gives -1 for a font sized
// in points.
QFont smallCode() {
  QFont font = AppFont::code();
  font.setPixelSize(AppFont::metadata().pixelSize());
  return font;
}

// Looks the selected project up by its id on each call. With no project selected, or an id that is
// no longer in the list, the skill counts as unchecked.
bool isChecked(const AppModel& model, const SkillEntry& skill) {
  for (const ProjectRecord& project : model.projects()) {
    if (utf8(project.id) == model.selectedProjectID()) return project.draftSkillIDs.contains(skill.id);
  }
  return false;
}

QPushButton* skillRow(AppModel& model, const SkillEntry& skill, const QString& source, QWidget* parent) {
  auto* row = new QPushButton(parent);
  row->setObjectName(u"projects.skill."_s + utf8(skill.id));
  row->setFlat(true);
  row->setAutoDefault(false);
  // A disabled button sends no clicked, so a blocked skill cannot be toggled here, whether or not
  // the draft already holds it.
  const bool blocked = skill.integrity == AppModel::kBlockedIntegrity;
  row->setEnabled(!blocked);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  line->setSpacing(10);
  const bool checked = isChecked(model, skill);
  line->addWidget(
      new SymbolView(checked ? u"checkmark.square.fill"_s : u"square"_s, AppFont::heading().pixelSize(),
                     checked ? AppColor::accentText : SystemColor::secondary, row),
      0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new QHBoxLayout;
  title->setSpacing(7);
  title->addWidget(new OneLineLabel(utf8(skill.slug), AppFont::semibold(AppFont::body()), AppColor::ink, row));
  if (blocked) title->addWidget(new StatusBadge(L10n::text(u"阻塞"_s), BadgeTone::danger, row));
  // May be null, and then no sign is added. It has to be made before the tooltip is put together
  // below, which reads what the marker left on the row.
  if (QWidget* marker = skillNoteMarker(skill, *row)) title->addWidget(marker, 0, Qt::AlignVCenter);
  title->addStretch(1);
  texts->addLayout(title);
  // The source as the user knows it, on a line of its own under the name: a long address loses its leading
  // folders, and the last ones, which tell two skills of one name apart, keep the line's width. The row takes
  // the pointer from its parts, so the row shows the whole address.
  auto* address = new IdentifierLabel(source, smallCode(), SystemColor::secondary, Qt::ElideLeft, row);
  address->setObjectName(u"projects.skillSource"_s);
  // With an ignored width hint a long address cannot widen the row; the label takes the width it
  // is given.
  address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // A note's sign set the row's tooltip to the note: the address goes first, the note keeps its line.
  row->setToolTip(row->toolTip().isEmpty() ? source : source + u'\n' + row->toolTip());
  texts->addWidget(address);
  auto* description =
      new LineLimitedLabel(utf8(skill.description), AppFont::secondary(), SystemColor::secondary, 2, row);
  texts->addWidget(description);
  line->addLayout(texts, 1);
  line->addWidget(new TokenLabel(utf8(skill.shortHash()), smallCode(), SystemColor::secondary, row), 0,
                  Qt::AlignTop);
  // Has to follow the making of the last part: findChildren sees only the widgets that exist at
  // this moment.
  for (QWidget* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A button's fixed height would hold the row at one line: the description wraps onto a second.
  row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // The skill is captured by value because the parameter refers to an entry of the model's
  // filtered list, which can change while the row is still alive.
  QObject::connect(row, &QPushButton::clicked, &model, [&model, skill] { model.toggleSkill(skill); });
  return row;
}

}  // namespace

SkillChooser::SkillChooser(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      count_(new TokenLabel({}, AppFont::metadata(), SystemColor::secondary, this)),
      search_(new SkillSearchField(this)),
      rows_(new QVBoxLayout),
      remainder_(new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this)) {
  setObjectName(u"projects.skillChooser"_s);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(new TokenLabel(L10n::text(u"可选技能"_s), AppFont::semibold(AppFont::secondary()),
                                   AppColor::ink, this));
  header->addStretch(1);
  header->addWidget(count_);
  stack->addLayout(header);
  stack->addWidget(search_);
  rows_->setSpacing(0);
  stack->addLayout(rows_);
  remainder_->setObjectName(u"projects.skillRemainder"_s);
  remainder_->setWordWrap(true);
  stack->addWidget(remainder_);

  // The query belongs to the model and may already hold text when the chooser is made, so the
  // field starts from it.
  search_->setQuery(model_.query());
  connect(search_, &SkillSearchField::queryEdited, &model_, &AppModel::updateQuery);
  // Setting the field here also covers a query changed from elsewhere. With the chooser as context
  // the connection ends with it, while the model lives on.
  connect(&model_, &AppModel::queryChanged, this, [this] {
    search_->setQuery(model_.query());
    showRows();
  });
  showRows();
}

void SkillChooser::showRows() {
  discardItems(*rows_);
  // Counts the whole catalog, not the matches.
  count_->setText(
      L10n::tr(LocalizedText(u"搜索框可筛选 %@ 条"_s, {model_.snapshot().catalog.entries.size()})));
  const std::vector<SkillEntry>& matches = model_.filteredSkills();
  const SkillSourceAddresses sources(model_);
  for (std::size_t index = 0; index < std::min(matches.size(), kShownRows); ++index) {
    rows_->addWidget(skillRow(model_, matches[index], utf8(sources.of(matches[index])), this));
  }
  // With 15 matches, 12 rows are shown and the line says 3; with exactly 12 it is hidden. The
  // subtraction is unsigned and would wrap below 12, so it stays inside this test.
  const bool more = matches.size() > kShownRows;
  remainder_->setVisible(more);
  if (more) {
    remainder_->setText(L10n::tr(
        LocalizedText(u"还有 %@ 条匹配结果，请到「技能库」查看完整列表。"_s, {matches.size() - kShownRows})));
  }
}

}  // namespace lumarc
