/*
 * Describes two custom controls to Qt's accessibility layer. Qt hands an object to the registered
 * factory, which wraps a disclosure header or a selection row in its own interface; that interface
 * reads the state from the live widget when asked and carries out actions by clicking it.
 */
#include "LumarcApp/Views/Components/ComponentAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"

namespace lumarc {

namespace {

class DisclosureHeaderAccessible : public QAccessibleWidget {
 public:
  explicit DisclosureHeaderAccessible(DisclosureHeader* header) : QAccessibleWidget(header, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    // Only the name is replaced; descriptions, help and the other kinds of text still come from
    // Qt.
    if (kind == QAccessible::Name) return header()->accessibleLabel();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Both flags derive from the checked state, so exactly one of them is set.
    state.expanded = header()->isChecked();
    state.collapsed = !header()->isChecked();
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction() || action == toggleAction()) {
      // A click rather than setChecked takes the same way as the mouse: it emits clicked as well
      // as toggled, and does nothing on a disabled header.
      header()->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  DisclosureHeader* header() const { return static_cast<DisclosureHeader*>(widget()); }
};

class SelectionRowAccessible : public QAccessibleWidget {
 public:
  explicit SelectionRowAccessible(SelectionRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = static_cast<SelectionRow*>(widget())->isSelected();
    return state;
  }

  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<SelectionRow*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// Qt asks this about objects of other kinds too; null leaves them to its other factories and
// built-in interfaces. The casts also match subclasses. Qt owns the returned interface.
QAccessibleInterface* componentInterface(const QString&, QObject* object) {
  if (auto* header = qobject_cast<DisclosureHeader*>(object)) return new DisclosureHeaderAccessible(header);
  if (auto* row = qobject_cast<SelectionRow*>(object)) return new SelectionRowAccessible(row);
  return nullptr;
}

}  // namespace

void ensureComponentAccessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(componentInterface); });
}

}  // namespace lumarc
