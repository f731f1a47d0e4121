// The folder dialog opens where a user keeps projects, the home folder, never in whatever folder the program
// happened to be started from.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"

namespace lumarc {
namespace {

TEST(FolderChooser, TheDialogStartsInTheHomeFolder) {
  const testing::ModelHomes homes;
  const QString home = QString::fromStdString(homes.home().string());
  ASSERT_NE(QDir::currentPath(), home) << "the test runs elsewhere";
  QWidget parent;
  for (const bool multiple : {false, true}) {
    const std::unique_ptr<QFileDialog> dialog = FolderChooser::dialog(parent, multiple);
    EXPECT_EQ(dialog->directory().absolutePath(), home) << (multiple ? "several" : "one");
  }
}

}  // namespace
}  // namespace lumarc
