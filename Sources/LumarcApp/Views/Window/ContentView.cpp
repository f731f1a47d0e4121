/*
 * Stacks the update banner over a splitter with the sidebar and the detail column, and hosts the
 * three sheets of the window. Control of a sheet runs in a circle through MainWindowState: a
 * change of its flag calls present on the SheetHost, and the host's callback writes the flag back
 * through the state's setter. No sheet is opened directly from here.
 */
#include "LumarcApp/Views/Window/ContentView.hpp"

#include <QSplitter>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/PresetSelection/PresetSelectionSheet.hpp"
#include "LumarcApp/Views/Presets/PresetEditorSheet.hpp"
#include "LumarcApp/Views/Window/DetailView.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/SheetHost.hpp"
#include "LumarcApp/Views/Window/SidebarView.hpp"
#include "LumarcApp/Views/Window/UpdateBanner.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kHandleWidth = 1;

}  // namespace

ContentView::ContentView(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates,
                         AppModel& model, QWidget* parent)
    : QWidget(parent),
      split_(new QSplitter(Qt::Horizontal, this)),
      sidebar_(new SidebarView(state, split_)),
      detail_(new DetailView(state, preferences, updates, model, split_)) {
  setObjectName(u"content"_s);
  // The window, menu bar included, is held at minimumWindowSize (MainWindow); the content only at its width,
  // so that the menu bar's height does not come on top of the smallest window's.
  setMinimumWidth(minimumWindowSize.width());
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  // Updates are told of above both columns, whichever page is shown.
  frame->addWidget(new UpdateBanner(updates, this));
  frame->addWidget(split_);

  sidebar_->setMinimumWidth(sidebarMinimumWidth);
  sidebar_->setMaximumWidth(sidebarMaximumWidth);
  split_->setObjectName(u"content.split"_s);
  split_->setHandleWidth(kHandleWidth);
  // By default a splitter lets a drag past a child's minimum width fold it away to nothing.
  split_->setChildrenCollapsible(false);
  // The order of these two calls gives the sidebar index 0 and the detail column index 1, which
  // the stretch factors and sizes below rely on.
  split_->addWidget(sidebar_);
  split_->addWidget(detail_);
  // A change of the window's width goes to the detail column; the sidebar keeps the width it was given.
  split_->setStretchFactor(0, 0);
  split_->setStretchFactor(1, 1);
  // For the smallest window: 320 for the sidebar and 1080 - 320 = 760 for the detail column. The
  // splitter fits these to the width it really gets.
  split_->setSizes({sidebarMinimumWidth, minimumWindowSize.width() - sidebarMinimumWidth});
  hostSheets(state, model);
}

// The functions given to the hosts keep references to the state and the model, so both must
// outlive the hosts.
void ContentView::hostSheets(MainWindowState& state, AppModel& model) {
  planSheet_ = new SheetHost(
      *this, {u"sheet.plan"_s, u"审阅计划"_s, [&model](QWidget& window) { return new PlanSheet(model, &window); }},
      [&state](bool presented) { state.setPlanPresented(presented); });
  presetSelectionSheet_ =
      new SheetHost(*this,
                    {u"sheet.presetSelection"_s, u"预设"_s,
                     [&model](QWidget& window) {
                       // The request is read when the sheet is made, not when the host is, so it
                       // is the model's current one; without a request the sheet gets a default
                       // one.
                       return new PresetSelectionSheet(model, model.presetSelection().value_or(PresetSelectionRequest{}),
                                                       &window);
                     }},
                    [&state](bool presented) { state.setPresetSelectionPresented(presented); });
  presetEditorSheet_ = new SheetHost(
      *this,
      {u"sheet.presetEditor"_s, u"编辑预设"_s,
       [&model](QWidget& window) -> QDialog* {
         // Read at the same late moment as the request above; without a draft the editor starts
         // from a default one.
         return new PresetEditorSheet(model, model.presetEditor().value_or(PresetEditorDraft()), &window);
       }},
      [&state](bool presented) { state.setPresetEditorPresented(presented); });
  connect(&state, &MainWindowState::planPresentedChanged, planSheet_, &SheetHost::present);
  connect(&state, &MainWindowState::presetSelectionPresentedChanged, presetSelectionSheet_,
          &SheetHost::present);
  connect(&state, &MainWindowState::presetEditorPresentedChanged, presetEditorSheet_, &SheetHost::present);
  // The connections carry later changes only; these calls bring each host in line with a flag that
  // was set before the content existed.
  planSheet_->present(state.planPresented());
  presetSelectionSheet_->present(state.presetSelectionPresented());
  presetEditorSheet_->present(state.presetEditorPresented());
}

}  // namespace lumarc
