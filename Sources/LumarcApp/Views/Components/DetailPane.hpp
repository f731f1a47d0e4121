#pragma once

// The detail column of a list page: the EmptyState while nothing is selected, else the caller's detail in a
// vertical scroll area without a frame, lying on the page's background. Each showDetail replaces the previous
// detail (deleted once the current event is done, so a detail may be replaced from one of its own buttons).

#include <QString>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace lumarc {

class EmptyState;

class DetailPane : public QWidget {
 public:
  DetailPane(const QString& emptyIcon, const QString& emptyObjectName, QWidget* parent = nullptr);

  void setEmptyTexts(const QString& title, const QString& detail);
  void showEmpty();
  // Takes `detail` over.
  void showDetail(QWidget* detail);
  // The column of cards of a detail to be shown: on `detail`, without margins, the cards 16 apart.
  static QVBoxLayout* detailColumn(QWidget& detail);

 private:
  void dropDetail();

  QStackedLayout* stack_;
  EmptyState* empty_;
  QScrollArea* scroll_;
};

}  // namespace lumarc
