#include "LumarcApp/Views/Window/StatusLine.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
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
// The fewest lines of the question kept in view however much of the window the page needs beside it; beyond
// them, the question takes the height the page leaves it (DetailView) and scrolls the rest.
constexpr int kLinesKeptInView = 4;

// The question's sentences, as tall as they are at the width given, or less where the window has no more room:
// then they scroll, above the buttons, so that every line can be reached and none is drawn under them.
class QuestionTexts : public QScrollArea {
 public:
  explicit QuestionTexts(QWidget* parent) : QScrollArea(parent) {
    plainScrolling(*this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // On the panel's tint: no fill of its own (a style sheet here would take the labels' colours with it).
    viewport()->setAutoFillBackground(false);
  }

  QSize sizeHint() const override {
    const int width = viewport()->width() > 0 ? viewport()->width() : QScrollArea::sizeHint().width();
    const int height = widget() != nullptr ? widget()->heightForWidth(width) : 0;
    return {QScrollArea::sizeHint().width(), std::max(height, minimumSizeHint().height())};
  }
  QSize minimumSizeHint() const override {
    const int whole = widget() != nullptr ? widget()->heightForWidth(std::max(viewport()->width(), 1)) : 0;
    return {0, std::min(kLinesKeptInView * fontMetrics().lineSpacing(), whole)};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // A new width wraps the sentences into another number of lines.
    updateGeometry();
  }
};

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
  messageRow_ = new QHBoxLayout;
  messageRow_->setContentsMargins(0, 0, 0, 0);
  reviewPlan_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  reviewPlan_->setObjectName(u"window.status.reviewPlan"_s);
  connect(reviewPlan_, &QPushButton::clicked, this, [this] { presentPlan(model_, model_.undoneWritePlan()); });
  messageRow_->addWidget(reviewPlan_, 0, Qt::AlignTop);
  frame->addLayout(messageRow_);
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
  auto* scroll = new QuestionTexts(question_);
  scroll->setObjectName(u"window.status.questionScroll"_s);
  auto* texts = new QWidget(scroll);
  QVBoxLayout* sentences = stackedColumn(texts, kQuestionSpacing);
  questionText_ = wrappedLabel({}, AppFont::body(), SystemColor::orange, texts);
  questionText_->setObjectName(u"window.status.questionText"_s);
  questionText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sentences->addWidget(questionText_);
  questionChoices_ = wrappedLabel({}, AppFont::body(), AppColor::ink, texts);
  questionChoices_->setObjectName(u"window.status.questionChoices"_s);
  questionChoices_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sentences->addWidget(questionChoices_);
  scroll->setWidget(texts);
  // On the panel's tint, as the sentences stood before they could scroll (setWidget fills the widget).
  texts->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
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
  if (auto* scroll = question_->findChild<QScrollArea*>()) scroll->updateGeometry();
  keepFiles_->setLabel(L10n::text(u"保留现状"_s));
  putOriginalBack_->setLabel(L10n::text(u"放回原内容"_s));
  retryRecovery_->setLabel(L10n::text(u"重试"_s));
  for (ActionButton* choice : {keepFiles_, putOriginalBack_, retryRecovery_}) giveSideRoom(*choice);
  question_->setVisible(asked.has_value());
  // Where the original cannot go back, the question says why and offers keeping the files only.
  putOriginalBack_->setVisible(model_.conflictOffersOriginalBack());
  keepFiles_->setVisible(model_.conflictOffersKeep());
  retryRecovery_->setVisible(model_.conflictOffersRetry());

  const LocalizedText message = withoutQuestion(model_.actionMessage(), asked);
  failure_ = reportsFailure(message);
  // The symbol and colour are fixed when a SymbolLabel is made, so each message gets its own.
  if (line_) discardWidget(*line_);
  line_ = new SymbolLabel(failure_ ? u"exclamationmark.triangle"_s : u"info.circle"_s, L10n::tr(message),
                          AppFont::secondary(), failure_ ? SystemColor::red : SystemColor::secondary, this);
  line_->setObjectName(failure_ ? u"window.status.failure"_s : u"window.status.message"_s);
  line_->setWordWrap(true);
  messageRow_->insertWidget(0, line_, 1);
  // A layout shows a widget added to a shown parent only once events run; the message is due now.
  line_->setVisible(!message.key().isEmpty());
  // The sentence that a write was undone and its plan waits leads to that plan.
  reviewPlan_->setLabel(L10n::text(u"审阅计划"_s));
  giveSideRoom(*reviewPlan_);
  reviewPlan_->setVisible(!message.key().isEmpty() && model_.undoneWritePlan().has_value());
  setVisible(asked.has_value() || !message.key().isEmpty());
}

}  // namespace lumarc
