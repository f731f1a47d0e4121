#pragma once

// The detail column of a list page: the EmptyState while nothing is selected, else the caller's detail in a
// vertical scroll area without a frame, lying on the page's background. A pane placed in a column that
// scrolls already shows the detail at its whole height instead (Scrolling::withColumn), so that no scroll
// area lies inside another. Each showDetail replaces the previous detail (deleted once the current event is
// done, so a detail may be replaced from one of its own buttons).

#include <QString>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace lumarc {

class EmptyState;
class SurfaceCard;

class DetailPane : public QWidget {
 public:
  enum class Scrolling { own, withColumn };

  DetailPane(const QString& emptyIcon, const QString& emptyObjectName, QWidget* parent = nullptr)
      : DetailPane(Scrolling::own, emptyIcon, emptyObjectName, parent) {}
  DetailPane(Scrolling scrolling, const QString& emptyIcon, const QString& emptyObjectName,
             QWidget* parent = nullptr);

  void setEmptyTexts(const QString& title, const QString& detail);
  void showEmpty();
  // Takes `detail` over.
  void showDetail(QWidget* detail);
  // The column of cards of a detail to be shown: on `detail`, without margins, the cards 16 apart.
  static QVBoxLayout* detailColumn(QWidget& detail);
  // A card for that column, its content `spacing` apart. The column gives a card the height of its content,
  // never more, so the content is not held to the top by aligning its layout: an aligned layout gets no
  // more than its preferred height, and wrapped texts of a card narrower than it prefers would be squeezed.
  static SurfaceCard* detailCard(bool emphasised, int spacing, QWidget* parent);

 private:
  void dropDetail();

  QStackedLayout* stack_;
  EmptyState* empty_;
  QScrollArea* scroll_ = nullptr;  // none where the column scrolls
  QWidget* shown_ = nullptr;       // the detail shown in place, where the column scrolls
};

}  // namespace lumarc
