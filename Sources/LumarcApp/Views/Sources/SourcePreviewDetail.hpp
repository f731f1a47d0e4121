#pragma once

// The detail of one source preview on the sources page, a scrolling column of three cards:
//   the source: address, pinned commit, identifier, licence signal (counting the skills with a licence of their
//     own, which the root's licence does not cover), creation time; "在文件管理器中显示预览文件"
//     ("sources.preview.reveal"), "编辑来源" ("sources.preview.edit") and the more menu
//     ("sources.preview.more") holding "删除来源" ("sources.preview.delete");
//   the folders in which SKILL.md files were found, with how many each, and the preview's safety notes;
//   the discovered skills, each with "加入技能库…" ("sources.import.<path>") or, once that candidate is in
//     the library, "在技能库查看" ("sources.view.<path>").
// Actions that start work are disabled while the model works; the detail only asks the page (signals) and
// keeps nothing. The reveal shows the checkout the preview's id names in the data root, never the
// `workspacePath` stored in preview.json, which any process of the user could have edited.
// Repository text (names, descriptions, paths) is shown as plain text. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"

namespace lumarc {

class SourcePreviewDetail : public SteadyScrollArea {
  Q_OBJECT

 public:
  SourcePreviewDetail(AppModel& model, SourcePreviewRecord preview, QWidget* parent = nullptr);

  const SourcePreviewRecord& preview() const noexcept { return preview_; }

  // Folder key (the path without its last component, "." for none) and how many candidates it holds, in
  // ordinal key order.
  static std::vector<std::pair<std::string, int>> folderGroups(const SourcePreviewRecord& preview);
  // The "来源标识" value: the namespace; for a local folder, whose namespace is the same generic word for
  // every folder, the folder's own name first and the word labelled as the identifier it is, so that it is not
  // read as a word of the sentence ("shared · 标识 source", in English "shared · id source").
  static QString sourceIdentifier(const SourcePreviewRecord& preview);
  // The line shown for one of the preview's warnings.
  static QString warningLine(const std::string& warning);

  // At least as wide as its cards can be made: the page narrows the source list before the cards are cut.
  QSize minimumSizeHint() const override;

 signals:
  void editRequested(const SourcePreviewRecord& preview);
  void deleteRequested(const SourcePreviewRecord& preview);
  void importRequested(const SourcePreviewRecord& preview, const std::string& path);

 private:
  QWidget* makeSourceCard(QWidget* parent);
  QWidget* makeFoldersCard(QWidget* parent);
  QWidget* makeSkillsCard(QWidget* parent);
  QWidget* candidateRow(const SourceSkillCandidate& candidate, QWidget* parent);

  AppModel& model_;
  const SourcePreviewRecord preview_;
  // The skills the hosts already held, copied by the program: named for what they are, not by the copy's folders.
  const bool installed_;
  const AppModel::SourceLicenses licences_;
};

}  // namespace lumarc
