#pragma once

// The segmented host picker of the AI access page ("aiAccess.host"): one checkable segment per host, in the
// hosts' order, named "aiAccess.host.<host>" and showing the host's name as it stands ("Codex",
// "Claude Code"); exactly one is checked, and drawn in the accent colour. At most 340 wide, centred in that
// width; the segments share it.
//
// The picker holds no host of its own: the page sets the one it shows (setHost, which reports nothing), and
// a segment the user picks is reported through hostChosen, also when it is the one already shown.

#include <QWidget>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"

class QButtonGroup;
class QPushButton;

namespace lumarc {

class AIAccessHostPicker : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaximumWidth = 340;

  explicit AIAccessHostPicker(QWidget* parent = nullptr);

  void setHost(MCPHost host);
  QPushButton* segment(MCPHost host) const;

 signals:
  void hostChosen(MCPHost host);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void tint();

  QButtonGroup* group_;
  std::vector<QPushButton*> segments_;
};

}  // namespace lumarc
