#pragma once

// The presets page's list: a 320-pixel card with the heading "已保存预设" and the new-preset button, one
// selectable row per preset of the snapshot (its shown name, its component count and revision), and a note
// on what using a preset does. Rows are rebuilt by setPresets; the card reports clicks and never changes a
// selection on its own.

#include <QString>
#include <QWidget>
#include <vector>

#include "LumarcCore/Records/Preset.hpp"

class QPushButton;
class QVBoxLayout;

namespace lumarc {

class TokenLabel;

class PresetListCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 320;

  explicit PresetListCard(QWidget* parent = nullptr);

  // One row per preset, in order; the row of `selectedID` (exact comparison) is marked selected.
  void setPresets(const std::vector<PresetRecord>& presets, const QString& selectedID);
  void retranslate();

  QPushButton* newButton() const noexcept { return newButton_; }

 signals:
  void presetClicked(const QString& id);
  void newPresetRequested();

 private:
  TokenLabel* heading_;
  QPushButton* newButton_;
  QVBoxLayout* rows_;
  TokenLabel* note_;
};

}  // namespace lumarc
