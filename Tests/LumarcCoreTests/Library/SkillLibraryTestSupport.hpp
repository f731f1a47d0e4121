#pragma once

// Small helpers shared by the skill library, package file, import and object store tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc::testing {

// The names directly inside a folder, sorted; empty when it does not exist.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& item : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string skillDocument(const std::string& name, const std::string& description = "Does things.") {
  return "---\nname: " + name + "\ndescription: " + description + "\n---\n\n# " + name + "\n";
}

inline SkillEntry makeEntry(std::string id, std::string slug, std::string sourceId, std::string path,
                            std::string contentHash = std::string(64, '0')) {
  SkillEntry entry;
  entry.id = std::move(id);
  entry.slug = std::move(slug);
  entry.declaredName = entry.slug;
  entry.description = "description";
  entry.metadataReview = "not-schema-validated";
  entry.sourceId = std::move(sourceId);
  entry.path = std::move(path);
  entry.contentHash = std::move(contentHash);
  entry.integrity = "snapshotted";
  entry.licenseReview = "required";
  return entry;
}

inline SkillEntry personalEntry(const std::string& slug, const std::string& path,
                                std::string contentHash = std::string(64, '0')) {
  return makeEntry("personal/" + slug, slug, "personal", path, std::move(contentHash));
}

inline SkillEntry repositoryEntry(const std::string& id, const std::string& path,
                                  std::string contentHash = std::string(64, '0')) {
  return makeEntry(id, id.substr(id.rfind('/') + 1), "repository", path, std::move(contentHash));
}

// A library whose root is the skills folder of a data root in a temporary folder; nothing of it exists yet.
class SkillLibraryFixture : public ::testing::Test {
 protected:
  TemporaryDirectory temporary;
  std::filesystem::path root = temporary / "data" / "skills";
  SkillLibraryStore store{root};
};

}  // namespace lumarc::testing
