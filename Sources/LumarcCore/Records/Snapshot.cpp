/*
 * Builds an AppSnapshot from JSON documents and template texts, looking for each first under the
 * repository root and then in the resources directory; only the kelm document comes from the
 * resources alone. The choice is made file by file, so one snapshot can mix both places. A file
 * that cannot be read or decoded counts as absent: catalog, sources and kelm then get empty
 * values, while a preset or template is left out. loadDefault runs load and then, unless
 * usesRepositoryLibrary holds, blanks the catalog and sources.
 */
#include "LumarcCore/Records/Snapshot.hpp"

#include <string>

#include "LumarcCore/Records/CoreResources.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// The whole file, or none when it cannot be read for any reason.
std::optional<std::string> readText(const std::optional<Path>& path) {
  if (!path) return std::nullopt;
  try {
    return FileManager().readFile(*path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class Document>
std::optional<Document> readDocument(const std::optional<Path>& path) {
  const auto text = readText(path);
  if (!text) return std::nullopt;
  // Parsing and decoding share one try, so malformed JSON and JSON of the wrong shape both end as
  // no document, and firstDocument moves on to the resource copy.
  try {
    return json::decode<Document>(json::parse(*text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> readUtf8(const std::optional<Path>& path) {
  auto text = readText(path);
  // Text that is not valid UTF-8 is treated like an unreadable file.
  if (!text || !text::isValidUtf8(*text)) return std::nullopt;
  return text;
}

// An absent root gives an absent path, which readText answers with no text, so load needs no test
// for a missing root.
std::optional<Path> under(const std::optional<Path>& root, const Path& relativePath) {
  if (!root) return std::nullopt;
  return *root / relativePath;
}

std::optional<Path> resource(const std::optional<Path>& directory, const Path& relativePath) {
  if (!directory) return std::nullopt;
  return coreResourcePath(*directory, relativePath);
}

// The repository's copy when it reads and decodes, else the resource copy, else none.
template <class Document>
std::optional<Document> firstDocument(const std::optional<Path>& repositoryFile,
                                      const std::optional<Path>& resourceFile) {
  // The two copies are never merged: a repository document that decodes wins whole, even if it
  // holds no entries.
  if (auto document = readDocument<Document>(repositoryFile)) return document;
  return readDocument<Document>(resourceFile);
}

CatalogDocument emptyCatalog(std::string hashAlgorithm) {
  return CatalogDocument{1, std::move(hashAlgorithm), {}};
}

SourceDocument emptySources() {
  return SourceDocument{1, "", {}, {}};
}

}  // namespace

bool usesRepositoryLibrary() {
  // Only the exact value 1 counts; "true" or "01" leaves this off.
  return environmentValue("LUMARC_REPOSITORY_LIBRARY") == "1";
}

AppSnapshot AppSnapshot::load(const std::optional<Path>& repositoryRoot) {
  return load(repositoryRoot, coreResourcesDirectory());
}

AppSnapshot AppSnapshot::load(const std::optional<Path>& repositoryRoot,
                              const std::optional<Path>& resourcesDirectory) {
  AppSnapshot snapshot;
  snapshot.catalog = firstDocument<CatalogDocument>(under(repositoryRoot, "registry/catalog.json"),
                                                    resource(resourcesDirectory, "catalog.json"))
                         .value_or(emptyCatalog(""));
  snapshot.sources = firstDocument<SourceDocument>(under(repositoryRoot, "registry/sources.json"),
                                                   resource(resourcesDirectory, "sources.json"))
                         .value_or(emptySources());
  snapshot.kelm =
      readDocument<KelmSnapshot>(resource(resourcesDirectory, "kelm.json")).value_or(KelmSnapshot{});

  // Presets keep the order of the id table, but positions can shift: if the second of three ids
  // has no usable file, the third lands at index 1.
  for (std::string_view id : kBuiltInPresetIDs) {
    const Path relative = Path("presets") / (std::string(id) + ".json");
    if (auto preset = firstDocument<PresetRecord>(under(repositoryRoot, relative),
                                                  resource(resourcesDirectory, relative))) {
      snapshot.presets.push_back(std::move(*preset));
    }
  }

  // Only the body is read from a file; id, title and purpose come from the built-in table.
  for (const BuiltInTemplate& row : kBuiltInTemplates) {
    const Path relative = Path("templates") / "agents" / (std::string(row.id) + ".md");
    auto body = readUtf8(under(repositoryRoot, relative));
    if (!body) body = readUtf8(resource(resourcesDirectory, relative));
    if (body) {
      snapshot.templates.push_back(TemplateRecord{std::string(row.id), std::string(row.title),
                                                  std::move(*body), std::string(row.purpose), false});
    }
  }
  return snapshot;
}

AppSnapshot AppSnapshot::loadDefault(const std::optional<Path>& repositoryRoot) {
  return loadDefault(repositoryRoot, coreResourcesDirectory());
}

AppSnapshot AppSnapshot::loadDefault(const LumarcRuntimePaths& paths) {
  return loadDefault(paths.repositoryRoot());
}

AppSnapshot AppSnapshot::loadDefault(const std::optional<Path>& repositoryRoot,
                                     const std::optional<Path>& resourcesDirectory) {
  AppSnapshot snapshot = load(repositoryRoot, resourcesDirectory);
  // Presets, templates and kelm are the same on both paths; only the catalog and sources depend on
  // this switch.
  if (usesRepositoryLibrary()) return snapshot;
  return snapshot.withoutBundledSkills();
}

AppSnapshot AppSnapshot::withoutBundledSkills() const {
  AppSnapshot copy = *this;
  // This empty catalog names kCatalogHashAlgorithm, whereas the fallback in load leaves the
  // algorithm blank.
  copy.catalog = emptyCatalog(std::string(kCatalogHashAlgorithm));
  copy.sources = emptySources();
  return copy;
}

// Works on a copy, so the snapshot it is called on stays as it was; sources, presets, templates
// and kelm carry over unchanged.
AppSnapshot AppSnapshot::replacingCatalog(CatalogDocument replacement) const {
  AppSnapshot copy = *this;
  copy.catalog = std::move(replacement);
  return copy;
}

AppSnapshot AppSnapshot::replacingPresets(std::vector<PresetRecord> replacement) const {
  AppSnapshot copy = *this;
  copy.presets = std::move(replacement);
  return copy;
}

AppSnapshot AppSnapshot::replacingTemplates(std::vector<TemplateRecord> replacement) const {
  AppSnapshot copy = *this;
  copy.templates = std::move(replacement);
  return copy;
}

}  // namespace lumarc
