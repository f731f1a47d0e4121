/*
 * Sets a logo beside two lines of text and gives the block one name for assistive technologies.
 * The labels start empty; retranslate fills them at the end of construction and again on a
 * LanguageChange event, then derives the name from them. The logo is a small widget that draws an
 * SVG from the program's resources.
 */
#include "LumarcApp/Views/Window/BrandHeader.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AccessibleName.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

// The resources of a static library are registered only when asked for by name, outside any namespace.
static void registerImageResources() {
  Q_INIT_RESOURCE(LumarcAppViewsImages);
}

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kLogoSize = 48;
constexpr int kPadding = 14;
constexpr int kSpacing = 10;
constexpr int kTextSpacing = 3;

// The logo keeps its own colours in both appearances.
class Logo : public QWidget {
 public:
  explicit Logo(QWidget* parent) : QWidget(parent) {
    // Before the load: a ":/" path resolves only once its resources are registered.
    registerImageResources();
    renderer_.load(u":/App/images/OmbrelLogo.svg"_s);
    Q_ASSERT(renderer_.isValid());
    // A drawing twice as wide as high is painted 48 x 24 within the square, not stretched to fill
    // it.
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
    setFixedSize(kLogoSize, kLogoSize);
    // Clicks on the logo go to the header beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer_.render(&painter, QRectF(rect()));
  }

 private:
  QSvgRenderer renderer_;
};

}  // namespace

BrandHeader::BrandHeader(QWidget* parent)
    : QWidget(parent),
      title_(new OneLineLabel({}, AppFont::heading(), AppColor::ink, this)),
      subtitle_(new OneLineLabel({}, AppFont::metadata(), SystemColor::secondary, this)) {
  setObjectName(u"sidebar.brand"_s);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  line->setSpacing(kSpacing);
  line->addWidget(new Logo(this), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextSpacing);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  // The texts take all the width left over: in a header 320 wide, 320 - 2 * 14 - 48 - 10 = 234.
  line->addLayout(texts, 1);
  retranslate();
}

void BrandHeader::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void BrandHeader::retranslate() {
  title_->setFullText(L10n::tr(LocalizedText(u"鸾匣 Ombrel"_s)));
  subtitle_->setFullText(L10n::tr(LocalizedText(u"鸾匣工作台"_s)));
  // After both texts are set, and from the full texts, so the name stays whole where a label is
  // cut.
  setAccessibleName(titleAndSubtitle(title_->fullText(), subtitle_->fullText()));
}

}  // namespace lumarc
