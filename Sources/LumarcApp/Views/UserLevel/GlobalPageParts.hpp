#pragma once

// Pieces the cards of the user-level page share.
//
// makePathLine: a path as the page shows it: the text as it stands (data, never translated) in AppFont::code
// and the secondary colour, selectable, wrapped over as many lines as it needs and never cut.
//
// makeNote: an empty secondary note that wraps (AppFont::secondary, the secondary colour).
// makeColumn: a vertical layout on `widget` without margins, `spacing` apart.
// clearChildren: deletes the widgets directly inside `holder` (the rows a card rebuilds).
//
// presentPlan: the one way the page hands a plan to the window: a plan becomes the model's prepared plan and
// opens the plan sheet; none (the model's error line says why) changes nothing.

#include <QString>
#include <optional>

#include "LumarcCore/Transactions/PlanStore.hpp"

class QVBoxLayout;
class QWidget;

namespace lumarc {

class AppModel;
class TokenLabel;

TokenLabel* makePathLine(const QString& path, QWidget* parent);
TokenLabel* makeNote(QWidget* parent);
QVBoxLayout* makeColumn(QWidget* widget, int spacing);
void clearChildren(QWidget* holder);

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan);

}  // namespace lumarc
