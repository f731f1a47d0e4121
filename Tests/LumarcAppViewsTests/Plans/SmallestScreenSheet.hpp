#pragma once

// The plan sheet over a window on the smallest screen (1080 x 700), as a user there opens it: the window
// placed as the program places a first window, the language chosen, a long plan handed to the sheet, which
// has just been drawn (nothing settled after it).

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetPlans.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/SmallestScreen.hpp"

namespace lumarc::testing {

struct LongPlan {
  const char* name;
  PlanFixture (*make)(const ModelHomes&);
};

// Longer than the list's view: 24 changes of a project, and a plan with eight notes that ask for care.
inline const LongPlan kLongPlans[] = {
    {"project-24", &projectPlanOf24Changes},
    {"many-warnings", &planWithEightWarnings},
};

class SheetOnSmallestScreen {
 public:
  SheetOnSmallestScreen(AppLanguage language, const LongPlan& plan) : chosen_(language) {
    rig.preferences().setLanguage(language);
    placement_ = openOnSmallestScreen(rig.window(), rig.preferences());
    plan_ = std::make_unique<PlanFixture>(plan.make(rig.homes));
    rig.model().setPreparedPlan(plan_->stored);
    rig.model().setPlanPresented(true);
    QApplication::processEvents();
    EXPECT_NE(rig.sheet(), nullptr);
  }

  PlanSheet& sheet() { return *rig.sheet(); }

 private:
  ScopedLanguage chosen_;

 public:
  ProjectsWindowRig rig;

 private:
  std::unique_ptr<WindowPlacement> placement_;
  std::unique_ptr<PlanFixture> plan_;
};

}  // namespace lumarc::testing
