#pragma once

// The rule fragments (templates) the user wrote or changed, kept in `<root>/templates.json` and shown over
// the built-in templates the caller passes in (the snapshot's). Any template can be removed, a built-in one
// included: its identifier is remembered until a template of that identifier is saved again.
//
// templates.json: {"deletedIDs": [...], "records": [...], "schemaVersion": 1}, pretty-printed with sorted
// keys, "/" unescaped and no final line feed, replaced atomically. Every read checks the whole document:
// schema version 1, no two records of one identifier, no record whose identifier is in "deletedIDs", every
// record local (isLocal true) and valid by validationIssue(); anything else is corrupt. Other top-level keys
// are ignored (and not written back).
//
// Merged list: the built-in templates in their order without the removed ones, each replaced in place by the
// stored record of its identifier, then every stored template of an identifier no built-in template has, in
// stored order. A saved template of the user's own therefore moves to the end each time it is saved.
//
// Titles clash when the trimmed new title and another listed template's title as it stands match caselessly
// (text::caseFolded: full Unicode case folding, canonically equivalent forms alike, the same for every
// locale). Removed built-in templates do not take part.
//
// Locking: save() and remove() hold the data-root lock (DataRootLock, not re-entrant) from their read to
// their write; never call them while holding that lock. list() takes no lock: the file is only ever replaced
// whole.
//
// Errors (TemplateStoreError):
//   invalid(message)  "TEMPLATE_INVALID": a validation message below, or "已有同名片段，请换一个名称。";
//                     nothing written
//   corrupt()         "TEMPLATE_STORE_CORRUPT", "本机片段库无法读取，请检查数据文件后重试。": the file exists
//                     but cannot be read or is not a valid document; save() and remove() then write nothing,
//                     so the file stays byte for byte
//   notFound()        "INSTRUCTION_NOT_FOUND", "这个片段已删除，请重新选择。": remove() of an identifier the
//                     merged list does not hold
// Creating the folder or writing the file fails with PlatformError (JsonEncodeError for text that is not
// valid UTF-8), the previous file staying whole. A missing file is no error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class TemplateStoreError : public LumarcCodedError {
 public:
  enum class Case { invalid, corrupt, notFound };

  static TemplateStoreError invalid(std::string message);
  static TemplateStoreError corrupt();
  static TemplateStoreError notFound();

  Case kind() const noexcept { return kind_; }

  bool operator==(const TemplateStoreError& other) const noexcept {
    return kind_ == other.kind_ && message() == other.message();
  }

 private:
  TemplateStoreError(Case kind, std::string message);
  Case kind_;
};

class TemplateStore {
 public:
  static constexpr std::string_view documentFileName = "templates.json";
  static constexpr std::size_t titleLimit = 80;          // user-perceived characters of the trimmed title
  static constexpr std::size_t purposeLimit = 500;       // user-perceived characters of the purpose as given
  static constexpr std::size_t bodyByteLimit = 262'144;  // UTF-8 bytes of the body as given

  // Touches nothing on disk.
  explicit TemplateStore(Path rootURL, FileManager fileManager = FileManager());

  const Path& rootURL() const noexcept { return rootURL_; }
  Path documentURL() const { return rootURL_ / documentFileName; }

  // The stored templates merged over `merging` (the built-in templates).
  std::vector<TemplateRecord> list(const std::vector<TemplateRecord>& merging) const;

  // Validates `record`, stores it at the end of the stored records (replacing any of its identifier) with
  // title and purpose trimmed, the body exactly as given and isLocal true, takes its identifier out of the
  // removed ones, and returns the merged list over `initial`.
  std::vector<TemplateRecord> save(const TemplateRecord& record,
                                   const std::vector<TemplateRecord>& initial) const;

  // Removes the template `id` from the merged list over `initial`: drops its stored record and remembers the
  // identifier as removed (built-in or not). Returns the merged list after the removal.
  std::vector<TemplateRecord> remove(const std::string& id, const std::vector<TemplateRecord>& initial) const;

  // The first problem that keeps `record` from being saved, as the user-facing message; none when it may be
  // saved. Reads no file. In order: empty identifier (not trimmed), empty title, title longer than
  // titleLimit, purpose longer than purposeLimit, empty body, body longer than bodyByteLimit, a managed-block
  // marker text ("lumarc:begin", "lumarc:end", case-sensitive) anywhere in the body.
  static std::optional<std::string> validationIssue(const TemplateRecord& record);

 private:
  struct Document {
    std::int64_t schemaVersion = 1;
    std::vector<TemplateRecord> records;
    std::vector<std::string> deletedIDs;
  };

  Document load() const;
  void write(const Document& document) const;
  static std::vector<TemplateRecord> merge(const Document& document,
                                           const std::vector<TemplateRecord>& initial);
  // The document after the change; throw `invalid` (clashing title) or `notFound`.
  static Document saving(const TemplateRecord& record, Document document,
                         const std::vector<TemplateRecord>& initial);
  static Document removing(const std::string& id, Document document,
                           const std::vector<TemplateRecord>& initial);

  Path rootURL_;
  FileManager fileManager_;
};

}  // namespace lumarc
