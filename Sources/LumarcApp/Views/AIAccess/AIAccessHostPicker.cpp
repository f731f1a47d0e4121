#include "LumarcApp/Views/AIAccess/AIAccessHostPicker.hpp"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

}  // namespace

AIAccessHostPicker::AIAccessHostPicker(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
  setObjectName(u"aiAccess.host"_s);
  setMaximumWidth(kMaximumWidth);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  group_->setExclusive(true);
  for (const MCPHost host : kAllMCPHosts) {
    // Host names are shown as they stand, in either language.
    auto* segment = new QPushButton(buttonText(QString::fromUtf8(displayName(host))), this);
    segment->setObjectName(u"aiAccess.host."_s + QString::fromUtf8(toString(host)));
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_->addButton(segment);
    connect(segment, &QPushButton::clicked, this, [this, host] { emit hostChosen(host); });
    connect(segment, &QPushButton::toggled, this, &AIAccessHostPicker::tint);
    line->addWidget(segment, 1);
    segments_.push_back(segment);
  }
  setHost(kAllMCPHosts.front());
  retranslate();
}

void AIAccessHostPicker::setHost(MCPHost host) {
  segment(host)->setChecked(true);
}

QPushButton* AIAccessHostPicker::segment(MCPHost host) const {
  const auto found = std::find(kAllMCPHosts.begin(), kAllMCPHosts.end(), host);
  return segments_.at(static_cast<std::size_t>(found - kAllMCPHosts.begin()));
}

void AIAccessHostPicker::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
  if (event->type() == QEvent::PaletteChange) tint();
}

// The chosen segment in the accent colour, as a selection is drawn; the others in the picker's own colours.
// Each segment holds a palette of its own, so a change of appearance reaches them only through here.
void AIAccessHostPicker::tint() {
  const QPalette& colors = palette();
  for (QPushButton* segment : segments_) {
    QPalette look = colors;
    if (segment->isChecked()) {
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::Button, AppColor::accent.in(colors));
        look.setColor(group, QPalette::ButtonText, AppColor::onSelection.in(colors));
      }
    }
    segment->setPalette(look);
  }
}

// The picker's label is not shown; it names the picker for assistive technologies.
void AIAccessHostPicker::retranslate() {
  setAccessibleName(L10n::text(u"AI 工具"_s));
}

}  // namespace lumarc
