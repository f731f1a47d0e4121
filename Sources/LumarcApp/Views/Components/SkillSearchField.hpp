#pragma once

// The one search field for skills. It edits the application model's shared search text and nothing else;
// the window connects it to the model both ways:
//
//   model's query changed  ->  setQuery(text)        shows the text; reports nothing back
//   queryEdited(text)      ->  model.updateQuery     every keystroke and the clear button, at once, unchanged
//
// One row on a rounded field (radius 8) in the window's background colour, in AppFont::secondary, padded 6
// left and right and 4 top and bottom, items 4 apart:
//   "skills.search.focus"  a magnifier button (32 x 32) that moves keyboard focus into the text field; its
//                          action (focusAction) carries Ctrl+F
//   "skills.search"        the text field, no frame of its own, placeholder "搜索技能、来源或路径"
//   "skills.search.clear"  a clear button (32 x 32), shown while the text is not empty (a single space counts);
//                          it empties the query and leaves keyboard focus in the text field
// The field's border is 2 pixels of AppColor::accent while the text field has keyboard focus, else 1 pixel of
// SystemColor::fieldEdge, drawn inside the edge. Placeholder, tooltips and accessible names follow the language
// (re-rendered on a language change); the identifiers never change.
//
// Ctrl+F works wherever the field is shown in the active window: focusAction is added to the field with a
// window-wide context. A host that wants the shortcut elsewhere as well (a menu) adds the same action there.
//
// Main thread only.

#include <QString>
#include <QWidget>

class QAction;
class QLineEdit;

namespace lumarc {

class SymbolButton;

class SkillSearchField : public QWidget {
  Q_OBJECT

 public:
  explicit SkillSearchField(QWidget* parent = nullptr);

  QString query() const;
  // The text the model now holds. Emits nothing.
  void setQuery(const QString& text);

  bool isFocused() const;
  QAction* focusAction() const noexcept { return focusAction_; }

  QLineEdit* textField() const noexcept { return textField_; }
  SymbolButton* focusButton() const noexcept { return focusButton_; }
  SymbolButton* clearButton() const noexcept { return clearButton_; }

 signals:
  // The user changed the text: hand it to the model (AppModel::updateQuery).
  void queryEdited(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void retranslate();
  void focusTextField();
  void clear();
  void showClearButtonForText();

  SymbolButton* focusButton_;
  QLineEdit* textField_;
  SymbolButton* clearButton_;
  QAction* focusAction_;
};

}  // namespace lumarc
