/*
 * Shows where a skill comes from, its files and its text, and lets the user choose the slug under
 * which it enters the library. The sheet has two pages, told apart by addedID_: while that is
 * empty, build makes the form; after a successful import, add sets it and calls build again for
 * the result page. build creates the widgets, and showState only updates them from the draft and
 * the model. The pointers to widgets that exist on the form alone are null on the result page, so
 * showState tests them before use.
 */
#include "LumarcApp/Views/Sources/SourceSkillImportSheet.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sources/ImportSlug.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 24;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }


}  // namespace

SourceSkillImportSheet::SourceSkillImportSheet(AppModel& model, SourceSkillImportDraft draft, QWidget* parent)
    : QDialog(parent), model_(model), draft_(std::move(draft)) {
  setObjectName(u"sources.importSheet"_s);
  setWindowModality(Qt::WindowModal);
  // The size is fixed, so a long file list or document scrolls inside the page and does not
  // stretch the sheet.
  setFixedSize(720, 640);
  // This outer layout stays for the sheet's life and holds just content_, which build replaces as
  // a whole.
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  connect(&model_, &AppModel::isWorkingChanged, this, &SourceSkillImportSheet::showState);
  connect(&model_, &AppModel::sourceImportErrorChanged, this, &SourceSkillImportSheet::showState);
  // A new snapshot can add or remove the entry that makes the typed slug a duplicate, so the
  // message and the button have to be worked out again.
  connect(&model_, &AppModel::snapshotChanged, this, &SourceSkillImportSheet::showState);
  build();
}

// An empty slug is invalid as well. "pdf-tools" passes, while "Pdf", "a--b" and "-a" do not.
bool SourceSkillImportSheet::invalidSlug() const { return !isValidImportSlug(fromStd(draft_.slug)); }

// Library ids have the form source id, slash, slug, and the whole id is compared. The same slug
// under another source is therefore no clash.
bool SourceSkillImportSheet::duplicate() const {
  const std::string id = std::string(SkillLibraryStore::sourceID) + "/" + draft_.slug;
  const auto& entries = model_.snapshot().catalog.entries;
  return std::any_of(entries.begin(), entries.end(), [&](const SkillEntry& entry) { return entry.id == id; });
}

void SourceSkillImportSheet::build() {
  // The previous page goes first, with all its children; on the first call there is none to
  // discard.
  if (content_) discardWidget(*content_);
  content_ = new QWidget(this);
  auto* stack = new QVBoxLayout(content_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  const bool added = addedID_.has_value();
  setWindowTitle(L10n::text(added ? u"已加入技能库"_s : u"加入技能库"_s));
  stack->addWidget(wrappedLabel(L10n::text(added ? u"已加入技能库"_s : u"加入技能库"_s), AppFont::semibold(AppFont::title()),
                           AppColor::ink, content_));
  // These pointed into the page just discarded and are set again only for the form. Left as they
  // were, they would make showState touch widgets that are gone.
  slug_ = nullptr;
  message_ = nullptr;
  if (added) {
    stack->addWidget(wrappedLabel(L10n::text(u"技能已独立保存在本机，删除来源预览不会影响它。到项目页勾选技能，再预览变更并批准写入。"_s),
                             AppFont::body(), AppColor::ink, content_));
  } else {
    stack->addWidget(wrappedLabel(L10n::text(u"完整保存技能正文、附带文件和仓库许可文件。加入后可在项目中选择，导入时不运行脚本。"_s),
                             AppFont::secondary(), SystemColor::secondary, content_));
    auto* slugRow = new QHBoxLayout;
    slugRow->addWidget(new TokenLabel(L10n::text(u"技能标识"_s), AppFont::body(), AppColor::ink, content_));
    slug_ = new QLineEdit(fromStd(draft_.slug), content_);
    slug_->setObjectName(u"sources.import.slug"_s);
    slug_->setPlaceholderText(u"my-skill"_s);
    slugRow->addWidget(slug_, 1);
    stack->addLayout(slugRow);
    message_ = wrappedLabel({}, AppFont::secondary(), SystemColor::red, content_);
    message_->setObjectName(u"sources.import.message"_s);
    stack->addWidget(message_);
    // Connected after the field took its initial text. An earlier signal would reach showState
    // before error_ and cancel_ exist for this page, and it uses those two without a null test.
    connect(slug_, &QLineEdit::textChanged, this, [this](const QString& text) {
      draft_.slug = text.toStdString();
      showState();
    });
  }

  auto* scroll = new QScrollArea(content_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent, because the scroll area takes ownership in setWidget below.
  auto* details = new QWidget;
  auto* lines = new QVBoxLayout(details);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(12);
  const SourceSkillOrigin& origin = draft_.origin;
  // Identifiers, addresses, versions and paths have no spaces to wrap at: one line each, cut in the middle when
  // narrow, whole in the tooltip. The keys share one column wide enough for them in the language shown.
  const QString licenceKey = L10n::text(u"许可线索"_s);
  // Each entry holds the key, the value and whether the value is set in a monospaced face. The
  // list is collected first because the key column's width must be known before the first line is
  // made.
  std::vector<std::tuple<QString, QString, bool>> identifiers;
  if (added) identifiers.emplace_back(L10n::text(u"技能标识"_s), *addedID_, true);
  identifiers.emplace_back(L10n::text(u"原始仓库"_s), fromStd(origin.url), false);
  identifiers.emplace_back(L10n::text(u"来源版本"_s), fromStd(origin.commit), true);
  identifiers.emplace_back(L10n::text(u"仓内路径"_s), fromStd(origin.path), true);
  // The licence line is built separately but shares the column, so its key takes part in the
  // measurement.
  QStringList keys{licenceKey};
  for (const auto& identifier : identifiers) keys << std::get<0>(identifier);
  const int keyWidth = KeyValueLine::keyColumnWidth(keys);
  for (const auto& [key, value, monospaced] : identifiers) {
    auto* line = new IdentifierLine(key, value, monospaced, details);
    line->setKeyWidth(keyWidth);
    lines->addWidget(line);
  }
  auto* licence = new KeyValueLine(licenceKey, L10n::text(UserFacingText::licenseEvidence(origin.licenseEvidence)),
                                   false, details);
  licence->setKeyWidth(keyWidth);
  lines->addWidget(licence);
  if (!origin.licenseHashes.empty()) {
    QStringList names;
    for (const auto& [name, hash] : origin.licenseHashes) names.append(fromStd(name));  // the map is sorted
    lines->addWidget(wrappedLabel(names.join(u" · "_s), AppFont::code(), AppColor::ink, details));
  }
  auto* files = new QWidget;
  auto* fileLines = new QVBoxLayout(files);
  fileLines->setContentsMargins(0, 8, 0, 0);
  for (const SkillAssetFile& file : draft_.files) {
    fileLines->addWidget(wrappedLabel(fromStd(file.path), AppFont::code(), AppColor::ink, files));
  }
  auto* group = new DisclosureGroup(new TokenLabel(L10n::text(u"附属文件"_s), AppFont::body(), AppColor::ink), files, details);
  group->setObjectName(u"sources.import.files"_s);
  lines->addWidget(group);
  lines->addWidget(new Divider(details));
  lines->addWidget(new TokenLabel(u"SKILL.md"_s, AppFont::heading(), AppColor::ink, details));
  auto* document = new QPlainTextEdit(details);
  document->setObjectName(u"sources.import.document"_s);
  document->setReadOnly(true);
  document->setFont(AppFont::code());
  // Set as plain text, so Markdown or HTML in the document appears as written and is not rendered.
  document->setPlainText(fromStd(draft_.document));
  document->setMinimumHeight(260);
  lines->addWidget(document);
  scroll->setWidget(details);
  // The stretch gives the details all the height left over, which holds the error line and the
  // buttons at the bottom.
  stack->addWidget(scroll, 1);

  error_ = wrappedLabel({}, AppFont::secondary(), SystemColor::red, content_);
  error_->setObjectName(u"sources.import.error"_s);
  stack->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  cancel_ = new ActionButton(L10n::text(added ? u"完成"_s : u"取消"_s), ActionButton::Style::plain, {}, content_);
  cancel_->setObjectName(u"sources.import.cancel"_s);
  connect(cancel_, &QPushButton::clicked, this, &SourceSkillImportSheet::reject);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  // Only the form has these two; they are cleared for the same reason as slug_ and message_.
  confirm_ = nullptr;
  progress_ = nullptr;
  if (added) {
    auto* view = new ActionButton(L10n::text(u"在技能库查看"_s), ActionButton::Style::plain, {}, content_);
    view->setObjectName(u"sources.import.view"_s);
    auto* projects = new ActionButton(L10n::text(u"前往项目"_s), ActionButton::Style::prominent, {}, content_);
    projects->setObjectName(u"sources.import.projects"_s);
    projects->setDefault(true);
    buttons->addWidget(view);
    buttons->addWidget(projects);
    // The id is taken and the sheet closed before the model changes the page, so that the
    // window-modal sheet no longer covers the window.
    connect(view, &QPushButton::clicked, this, [this] {
      const QString id = *addedID_;
      accept();
      model_.showLibrarySkill(id);
    });
    connect(projects, &QPushButton::clicked, this, [this] {
      accept();
      model_.setSection(NavigationItem::projects);
    });
  } else {
    progress_ = busyIndicator(content_);
    confirm_ = new ActionButton(L10n::text(u"加入技能库"_s), ActionButton::Style::prominent, {}, content_);
    confirm_->setObjectName(u"sources.import.confirm"_s);
    // The sheet's confirming step: Return adds (the slug field is a single line).
    confirm_->setDefault(true);
    buttons->addWidget(progress_);
    buttons->addWidget(confirm_);
    connect(confirm_, &QPushButton::clicked, this, &SourceSkillImportSheet::add);
  }
  stack->addLayout(buttons);
  stack_->addWidget(content_);
  if (slug_) slug_->setFocus();
  // New widgets start visible and enabled, so the page needs this pass before it is shown: without
  // it an empty message line, error line and busy indicator would appear.
  showState();
}

void SourceSkillImportSheet::add() {
  // The same conditions as the confirm button's, checked again for calls that do not come through
  // it; addedID_ also prevents a second import from the result page.
  if (addedID_ || model_.isWorking() || invalidSlug() || duplicate()) return;
  // The continuation names the entry from this copy, so the id it shows is that of the slug sent
  // to the model, whatever draft_ holds by then.
  const SourceSkillImportDraft chosen = draft_;
  // With this as context, the continuation runs in the sheet's thread and is dropped if the sheet
  // is destroyed first.
  lastTask_ = model_.importSourceSkill(chosen).then(this, [this, chosen](bool imported) {
    // On failure the form and the typed slug stay; the text to show comes from the model's
    // sourceImportError, which showState reads.
    if (!imported) {
      showState();
      return;
    }
    // Must be set before build, which chooses the page by it. The slug "pdf-tools" gives the
    // source id followed by "/pdf-tools", the same form that duplicate compares.
    addedID_ = QString::fromUtf8(SkillLibraryStore::sourceID.data(), SkillLibraryStore::sourceID.size()) + u"/"_s +
               fromStd(chosen.slug);
    build();
  });
}

// Escape and the close button arrive here too, so the sheet stays open while the model works. The
// error is held by the model and would outlive the sheet, so it is cleared before closing. The
// result page's finish button also ends here, which means that a rejected result does not show
// that nothing was added.
void SourceSkillImportSheet::reject() {
  if (model_.isWorking()) return;
  model_.setSourceImportError(std::nullopt);
  QDialog::reject();
}

void SourceSkillImportSheet::showState() {
  const bool working = model_.isWorking();
  if (slug_) slug_->setEnabled(!working);
  if (message_) {
    const bool invalid = invalidSlug();
    // Looked up only for a valid slug, so at most one of the two messages applies and the format
    // rule comes first.
    const bool taken = !invalid && duplicate();
    message_->setVisible(invalid || taken);
    message_->setText(invalid ? L10n::text(u"技能标识须为小写字母、数字和连字符，长度不超过 80 个字符。"_s)
                              : L10n::text(u"本地技能已有这个标识，请换一个标识后保存。"_s));
  }
  if (confirm_) confirm_->setEnabled(!working && !invalidSlug() && !duplicate());
  if (progress_) progress_->setVisible(working);
  // The cancel button and the error line exist on both pages, so they need no test.
  cancel_->setEnabled(!working);
  const std::optional<QString>& error = model_.sourceImportError();
  error_->setVisible(error.has_value());
  if (error) error_->setText(L10n::text(*error));
}

}  // namespace lumarc
