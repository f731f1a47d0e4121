#pragma once

// The reading pane of the selected skill: its SKILL.md and, on a second tab, its attached files with a
// preview of one at a time. Everything shown is the application model's (the document, the file list, the
// previewed file and their errors); the pane only chooses the tab.
//
//   skills.content.tabs       "正文" | "附属文件 · %@" ("附属文件" while the listing failed); only while there
//                             are files or a listing error
//   skills.content.document   the document, or a previewed text file, in a read-only plain-text editor
//   skills.file.<path>        one row per attached file; opens its preview
//   skills.file.back          back to the list
//   skills.file.reveal        "在文件管理器中显示": the previewed file in the file manager (FileRevealer)
//   skills.content.reload     "重新读取" after a failed read
//
// Every switch of tab clears the model's previewed file, so the files tab always opens on the list. Texts
// are rendered anew on a language change. Main thread only.

#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace lumarc {

class AppModel;
struct SkillPackageFile;

class SkillContentView : public QWidget {
  Q_OBJECT

 public:
  explicit SkillContentView(AppModel& model, QWidget* parent = nullptr);

  bool showsFiles() const noexcept { return showsFiles_; }
  void setShowsFiles(bool files);
  QTabBar* tabs() const noexcept { return tabs_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool canBrowseFiles() const;
  void rebuild();
  void addDocumentArea(QVBoxLayout& stack, QWidget& parent);
  void addFileList(QVBoxLayout& stack, QWidget& parent);
  void addFilePreview(QVBoxLayout& stack, QWidget& parent, const SkillPackageFile& file);
  QWidget* document(const QString& text, QWidget& parent) const;
  QWidget* previewNotice(const QString& key, QWidget& parent) const;
  QWidget* fileRow(const SkillPackageFile& file, QWidget& parent);

  AppModel& model_;
  bool showsFiles_ = false;
  QTabBar* tabs_;
  QWidget* body_ = nullptr;
  QVBoxLayout* layout_;
};

}  // namespace lumarc
