#pragma once

// The stored previews: one folder per preview under the previews root (`<data root>/cache/sources`),
// `<ID>/checkout/` (what was scanned) and `<ID>/preview.json` (the record, pretty-printed with sorted keys,
// unescaped slashes and no final line feed). `<ID>` is the preview identifier's upper-case text.
//
// Hidden entries of the root never count: `.removed-<UUID>/` is a preview being deleted (left behind only
// when its deletion failed), and a preview flow builds a new preview in a hidden folder that `publish` moves
// into place once its record is written, so a preview that was interrupted half-way never appears in
// `list()`.
//
// Every call reads or writes the files anew; the store keeps nothing and takes no lock. Errors:
//   - SourcePreviewError::corruptPreview(<root>/<ID>/preview.json) for a record that is missing, unreadable
//   or
//     does not decode (list() fails whole when any one record does);
//   - PlatformError for a listing, folder creation, write or rename that fails (a failed save keeps the old
//     record: the write is atomic; a failed rename in remove() changes nothing).

#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct SourcePreviewStore {
  Path rootURL;
  FileManager fileManager;

  SourcePreviewStore(Path rootURL, FileManager fileManager = {});

  // Newest first by createdAt (stable, no second key). An absent root gives an empty list and creates
  // nothing.
  std::vector<SourcePreviewRecord> list() const;
  SourcePreviewRecord load(const Uuid& id) const;
  // Creates <root>/<ID>/ when missing and replaces its preview.json atomically; checkout/ is not touched.
  void save(const SourcePreviewRecord& record) const;
  // Moves <root>/<ID>/ aside to <root>/.removed-<new UUID>/ (PlatformError when that fails: nothing changed),
  // then deletes it; a failed deletion is ignored.
  void remove(const Uuid& id) const;

  // Writes `record` as preview.json into `stagedFolder` (a hidden folder directly under the root that holds
  // the preview's checkout) and moves that folder to <root>/<ID>/; fails with PlatformError(EEXIST) rather
  // than replace an existing preview.
  void publish(const SourcePreviewRecord& record, const Path& stagedFolder) const;

  Path previewFolder(const Uuid& id) const { return rootURL / id.string(); }
  Path recordURL(const Uuid& id) const { return previewFolder(id) / recordFileName; }
  Path checkoutURL(const Uuid& id) const { return previewFolder(id) / checkoutFolderName; }

  static constexpr std::string_view recordFileName = "preview.json";
  static constexpr std::string_view checkoutFolderName = "checkout";

  // The bytes of preview.json.
  static std::string encode(const SourcePreviewRecord& record);
  // Reads and decodes one preview.json; corruptPreview(file) for any failure.
  static SourcePreviewRecord readRecord(const Path& file, const FileManager& fileManager);
};

}  // namespace lumarc
