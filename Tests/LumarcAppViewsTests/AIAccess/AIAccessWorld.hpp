#pragma once

// The AI access page over a real application model in temporary homes: Codex's user folder exists, and the
// model's runtime paths name a development checkout that holds the companion's stand-in (or, `withProgram`
// false, no repository root at all, so that nothing is found). Host files a case needs are written before
// open() builds the model and shows the page; open() lets the page's queued re-read run.

#include <QCoreApplication>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessView.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppTests/TestSupport/CompanionCheckout.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc::testing {

inline constexpr QSize kAIAccessPageSize{904, 772};

class AIAccessWorld {
 public:
  AIAccessWorld() { std::filesystem::create_directories(homes.home() / ".codex"); }

  std::filesystem::path codexConfig() const { return homes.home() / ".codex" / "config.toml"; }
  std::filesystem::path claudeJson() const { return homes.claudeUserFile(); }

  std::unique_ptr<AppModel> makeModel(bool withProgram = true) const {
    return std::make_unique<AppModel>(AppSnapshot{}, withProgram ? checkout.paths(homes.dataRoot()) : homes.paths(),
                                      std::nullopt, [now = homes.now] { return *now; });
  }
  AIAccessView& open(bool withProgram = true) {
    model = makeModel(withProgram);
    page = std::make_unique<AIAccessView>(*model);
    EXPECT_TRUE(showActive(*page, kAIAccessPageSize));
    settle();
    return *page;
  }
  // Lets queued work (the page's re-read after it is shown) run.
  static void settle() { QCoreApplication::processEvents(); }

  template <class Widget>
  Widget& find(const QString& name) const {
    auto* found = page->findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  bool shows(const QString& name) const { return find<QWidget>(name).isVisibleTo(page.get()); }
  QString badge() const { return find<StatusBadge>(QStringLiteral("aiAccess.connectionState")).text(); }
  QString detail() const { return find<TokenLabel>(QStringLiteral("aiAccess.connectionDetail")).text(); }
  QPushButton& prepare() const { return find<QPushButton>(QStringLiteral("aiAccess.prepare")); }
  QString error() const { return find<TokenLabel>(QStringLiteral("aiAccess.error")).text(); }

  // Everything under the home but this system's own data root.
  std::map<std::string, TreeSnapshot::Entry> hostTree() const {
    auto entries = TreeSnapshot::of(homes.home()).entries();
    std::erase_if(entries, [](const auto& entry) { return entry.first.starts_with(".ombrel"); });
    return entries;
  }

  ModelHomes homes;
  CompanionCheckout checkout;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<AIAccessView> page;
};

// Registers `checkout`'s program with `host` through a model of its own, as an earlier approval would have.
inline void registerCompanion(const AIAccessWorld& world, const CompanionCheckout& checkout, MCPHost host) {
  AppModel earlier(AppSnapshot{}, checkout.paths(world.homes.dataRoot()), std::nullopt,
                   [now = world.homes.now] { return *now; });
  ASSERT_TRUE(earlier.prepareAIAccess(host)) << earlier.actionMessage().key().toStdString();
  ASSERT_TRUE(earlier.approveAndApplyPreparedPlan()) << earlier.actionMessage().key().toStdString();
}

}  // namespace lumarc::testing
