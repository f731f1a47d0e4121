#pragma once

// A state badge whose text names a path ("Conflict in /home/…/AGENTS.md: check it first"): given less width
// than it asks for, it cuts the path's folders and keeps the file's name and the rest of its words whole; only
// where even that is too wide is the text cut as a whole, in its middle. The tooltip holds the whole text.

#include "LumarcApp/Views/Components/StatusBadge.hpp"

namespace lumarc {

class PathBadge : public StatusBadge {
  Q_OBJECT

 public:
  PathBadge(const QString& text, const QString& path, BadgeTone tone, QWidget* parent = nullptr);

  // The text as drawn at the badge's present width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString path_;
};

}  // namespace lumarc
