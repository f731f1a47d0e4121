#pragma once

// A large skill library for the benchmarks: `count` personal skills "personal/personal-skill-<n>" recorded in
// the library's index, each with an empty package folder (enough for everything that reads the index and
// lists the packages; nothing hashes their content).

#include <filesystem>
#include <string>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc::benchmarks {

inline void writePersonalLibrary(const std::filesystem::path& libraryRoot, int count) {
  const SkillLibraryStore store(libraryRoot);
  LibraryIndex index;
  for (int i = 0; i < count; ++i) {
    const std::string slug = "personal-skill-" + std::to_string(i);
    LibrarySkillRecord record;
    record.entry.id = "personal/" + slug;
    record.entry.slug = slug;
    record.entry.declaredName = slug;
    record.entry.description = "Helps with task number " + std::to_string(i) + ".";
    record.entry.metadataReview = "not-schema-validated";
    record.entry.sourceId = "personal";
    record.entry.path = "packages/" + Uuid::random().string();
    record.entry.contentHash = std::string(64, 'a');
    record.entry.integrity = "snapshotted";
    record.entry.licenseReview = "required";
    index.records.push_back(std::move(record));
  }
  store.prepareRoot();
  store.write(index);
  for (const LibrarySkillRecord& record : index.records) {
    store.fileManager().createDirectory(store.rootURL() / record.entry.path, 0755, Durability::deferred);
  }
}

}  // namespace lumarc::benchmarks
