#pragma once

// The sections of the main window. The raw value of a section is its case name and also its identifier;
// raw values match exactly (case-sensitive). Each section has a title and a subtitle (Chinese keys, returned
// translated into the user's language), the name of its symbol image, and the key that opens it with the
// Control key from the navigation menu.
//
// The sidebar and the navigation menu list the sections in three groups (navigationGroups()); `settings`
// belongs to none: the window reaches it through the settings command and a button of its own.

#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace lumarc {

enum class NavigationItem {
  globalConfiguration,
  projects,
  skills,
  mcp,
  plugins,
  sources,
  presets,
  templates,
  aiAccess,
  settings
};

inline constexpr std::array<NavigationItem, 10> kAllNavigationItems = {NavigationItem::globalConfiguration,
                                                                       NavigationItem::projects,
                                                                       NavigationItem::skills,
                                                                       NavigationItem::mcp,
                                                                       NavigationItem::plugins,
                                                                       NavigationItem::sources,
                                                                       NavigationItem::presets,
                                                                       NavigationItem::templates,
                                                                       NavigationItem::aiAccess,
                                                                       NavigationItem::settings};

std::string_view toString(NavigationItem item) noexcept;
std::optional<NavigationItem> parseNavigationItem(std::string_view rawValue);

// Translated into the user's language; a missing English entry leaves the Chinese text.
QString title(NavigationItem item);
QString subtitle(NavigationItem item);
// The untranslated Chinese keys of the two texts.
QString titleKey(NavigationItem item);
QString subtitleKey(NavigationItem item);

QString systemImage(NavigationItem item);
// One character: "1" to "9" for the grouped sections (as assigned, not in menu order), "," for settings.
QString keyboardShortcut(NavigationItem item);

struct NavigationGroup {
  QString title;  // a Chinese key; the sidebar shows it translated as the group's heading
  std::vector<NavigationItem> items;

  bool operator==(const NavigationGroup&) const = default;
};

// The three groups, in sidebar order; built once.
const std::vector<NavigationGroup>& navigationGroups();

}  // namespace lumarc
