#pragma once

// Stand-ins for the two fields of the application model that the sidebar and the search field are wired to:
// each setter announces only a real change and counts every write, so a test can tell how often a view wrote
// the model.

#include <QObject>
#include <QString>

#include "LumarcApp/Model/State/NavigationItem.hpp"

namespace lumarc::testing {

class FakeSectionModel : public QObject {
  Q_OBJECT

 public:
  explicit FakeSectionModel(NavigationItem section) : section_(section) {}

  NavigationItem section() const { return section_; }
  int writes() const { return writes_; }
  void setSection(NavigationItem section) {
    ++writes_;
    if (section == section_) return;
    section_ = section;
    emit sectionChanged(section);
  }
  // A change made elsewhere (a menu command): not a write of the view.
  void changeFromElsewhere(NavigationItem section) {
    setSection(section);
    --writes_;
  }

 signals:
  void sectionChanged(NavigationItem section);

 private:
  NavigationItem section_;
  int writes_ = 0;
};

class FakeQueryModel : public QObject {
  Q_OBJECT

 public:
  QString query() const { return query_; }
  int writes() const { return writes_; }
  void updateQuery(const QString& text) {
    ++writes_;
    if (text == query_) return;
    query_ = text;
    emit queryChanged(text);
  }
  void changeFromElsewhere(const QString& text) {
    updateQuery(text);
    --writes_;
  }

 signals:
  void queryChanged(const QString& text);

 private:
  QString query_;
  int writes_ = 0;
};

}  // namespace lumarc::testing
