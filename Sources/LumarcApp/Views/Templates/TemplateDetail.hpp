#pragma once

// The templates page's detail for one rule fragment: the summary card (shown title and purpose, "编辑",
// "删除", where it is written), the body card (the body verbatim) and the marker card, which explains with an
// example block which part of AGENTS.md or CLAUDE.md the system maintains. Built for one fragment; the page
// makes a new one when the selection or the fragments change, so the marker explanation starts folded.

#include <QWidget>

#include "LumarcCore/Records/Preset.hpp"

namespace lumarc {

class TemplateDetail : public QWidget {
  Q_OBJECT

 public:
  explicit TemplateDetail(const TemplateRecord& record, QWidget* parent = nullptr);

 signals:
  void editRequested();
  void deleteRequested();

 private:
  QWidget* makeSummary(const TemplateRecord& record);
  QWidget* makeBody(const TemplateRecord& record);
  QWidget* makeMarkers();
};

}  // namespace lumarc
