#include "LumarcApp/Views/Window/StatusLine.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/Components/TintedPanel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kTopSpacing = 10;
constexpr int kPartSpacing = 8;
constexpr int kQuestionSpacing = 10;
constexpr int kSymbolSize = 18;

// The message less the question the panel above it asks: the model says the question in its message too,
// alone or under what a choice did ("%@\n%@").
LocalizedText withoutQuestion(const LocalizedText& message, const std::optional<LocalizedText>& question) {
  if (!question) return message;
  if (message == *question) return {};
  const auto& parts = message.arguments();
  if (message.key() == u"%@\n%@"_s && parts.size() == 2 && parts[0].isLocalized() && parts[1].isLocalized() &&
      parts[1].localized() == *question) {
    return parts[0].localized();
  }
  return message;
}

// The question's first sentence, what happened to which file, and the sentences after it: what to check and
// what each choice does.
std::pair<QString, QString> firstSentence(const QString& text) {
  // A Chinese full stop, or an English one before the next sentence.
  static const QRegularExpression end(QString(QChar(0x3002)) + u"|\\. "_s);
  const QRegularExpressionMatch found = end.match(text);
  if (!found.hasMatch() || found.capturedEnd() >= text.trimmed().size()) return {text, {}};
  return {text.left(found.capturedEnd()).trimmed(), text.mid(found.capturedEnd()).trimmed()};
}

}  // namespace

StatusLine::StatusLine(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"window.status"_s);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, kTopSpacing, 0, 0);
  frame->setSpacing(kPartSpacing);
  frame->addWidget(makeQuestion());
  connect(&model_, &AppModel::actionMessageChanged, this, &StatusLine::redraw);
  redraw();
}

QWidget* StatusLine::makeQuestion() {
  auto* panel = new TintedPanel(SystemColor::orange, this);
  question_ = panel;
  question_->setObjectName(u"window.status.question"_s);
  QHBoxLayout* row = panel->contentLayout();
  row->addWidget(new SymbolView(u"exclamationmark.triangle"_s, kSymbolSize, SystemColor::orange, question_), 0,
                 Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(kQuestionSpacing);
  questionText_ = wrappedLabel({}, AppFont::body(), SystemColor::orange, question_);
  questionText_->setObjectName(u"window.status.questionText"_s);
  questionText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(questionText_);
  questionChoices_ = wrappedLabel({}, AppFont::body(), AppColor::ink, question_);
  questionChoices_->setObjectName(u"window.status.questionChoices"_s);
  questionChoices_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(questionChoices_);
  keepFiles_ = new ActionButton({}, ActionButton::Style::plain, {}, question_);
  keepFiles_->setObjectName(u"window.status.keepFiles"_s);
  connect(keepFiles_, &QPushButton::clicked, this, [this] { model_.keepFilesOfConflictedOperation(); });
  putOriginalBack_ = new ActionButton({}, ActionButton::Style::plain, {}, question_);
  putOriginalBack_->setObjectName(u"window.status.putOriginalBack"_s);
  connect(putOriginalBack_, &QPushButton::clicked, this, [this] { model_.putOriginalBackOfConflictedOperation(); });
  retryRecovery_ = new ActionButton({}, ActionButton::Style::plain, {}, question_);
  retryRecovery_->setObjectName(u"window.status.retryRecovery"_s);
  connect(retryRecovery_, &QPushButton::clicked, this, [this] { model_.retryRecovery(); });
  auto* choices = new QHBoxLayout;
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(retryRecovery_);
  choices->addWidget(keepFiles_);
  choices->addWidget(putOriginalBack_);
  choices->addStretch();
  column->addLayout(choices);
  row->addLayout(column, 1);
  return question_;
}

QString StatusLine::text() const {
  return line_ && !line_->isHidden() && !isHidden() ? line_->textLabel().text() : QString();
}

QString StatusLine::question() const {
  const std::optional<LocalizedText> asked = model_.conflictQuestion();
  return asked && !question_->isHidden() && !isHidden() ? L10n::tr(*asked) : QString();
}

void StatusLine::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) redraw();
}

void StatusLine::redraw() {
  assertMainThread();
  const std::optional<LocalizedText> asked = model_.conflictQuestion();
  const auto [line, choices] = firstSentence(asked ? L10n::tr(*asked) : QString());
  questionText_->setText(line);
  questionChoices_->setText(choices);
  questionChoices_->setVisible(!choices.isEmpty());
  keepFiles_->setLabel(L10n::text(u"保留现状"_s));
  putOriginalBack_->setLabel(L10n::text(u"放回原内容"_s));
  retryRecovery_->setLabel(L10n::text(u"重试"_s));
  for (ActionButton* choice : {keepFiles_, putOriginalBack_, retryRecovery_}) giveSideRoom(*choice);
  question_->setVisible(asked.has_value());
  // Where the original cannot go back, the question says why and offers keeping the files only.
  putOriginalBack_->setVisible(model_.conflictOffersOriginalBack());
  retryRecovery_->setVisible(model_.conflictOffersRetry());

  const LocalizedText message = withoutQuestion(model_.actionMessage(), asked);
  failure_ = reportsFailure(message);
  // The symbol and colour are fixed when a SymbolLabel is made, so each message gets its own.
  if (line_) discardWidget(*line_);
  line_ = new SymbolLabel(failure_ ? u"exclamationmark.triangle"_s : u"info.circle"_s, L10n::tr(message),
                          AppFont::secondary(), failure_ ? SystemColor::red : SystemColor::secondary, this);
  line_->setObjectName(failure_ ? u"window.status.failure"_s : u"window.status.message"_s);
  line_->setWordWrap(true);
  static_cast<QVBoxLayout*>(layout())->addWidget(line_);
  // A layout shows a widget added to a shown parent only once events run; the message is due now.
  line_->setVisible(!message.key().isEmpty());
  setVisible(asked.has_value() || !message.key().isEmpty());
}

}  // namespace lumarc
