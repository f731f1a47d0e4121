/*
 * Keeps the user's templates in one JSON document and lays them over the built-in list that
 * callers pass in. A change loads the document under the data-root lock, has a static step (saving
 * or removing) work out the new one, writes it whole and returns the merged list. The static steps
 * touch no file, so they also serve to refuse a request before the data root exists. Records and
 * deleted ids never share an id: both steps keep it so, and loading rejects a document that breaks
 * it.
 */
#include "LumarcCore/Service/TemplateStore.hpp"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include "LumarcCore/Service/StoreDocument.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kTitleClashMessage = "已有同名片段，请换一个名称。";
constexpr std::string_view kMarkerMessage =
    "正文中不用填写起止标记，请移除标记后保存；鸾匣会在写入时自动添加。";

bool contains(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The document's own rules beyond its shape; a document that breaks one was not written by this store.
bool isAcceptable(const auto& document) {
  // Another schema version is refused outright, so a later write cannot replace a document this
  // code does not understand.
  if (document.schemaVersion != 1) return false;
  std::unordered_set<std::string_view> ids;
  for (const TemplateRecord& record : document.records) {
    if (!ids.insert(record.id).second) return false;
  }
  // An id in both lists would be ambiguous: the merge hides a built-in record with that id but
  // would still list one the user created.
  for (const std::string& id : document.deletedIDs) {
    if (ids.contains(id)) return false;
  }
  // The same check guards saving, so tightening a limit in validationIssue also makes existing
  // documents that exceed it load as corrupt.
  return std::all_of(document.records.begin(), document.records.end(), [](const TemplateRecord& record) {
    return record.isLocal && !TemplateStore::validationIssue(record);
  });
}

}  // namespace

TemplateStoreError::TemplateStoreError(Case kind, std::string message)
    : LumarcCodedError(kind == Case::invalid   ? "TEMPLATE_INVALID"
                       : kind == Case::corrupt ? "TEMPLATE_STORE_CORRUPT"
                                               : "INSTRUCTION_NOT_FOUND",
                       std::move(message)),
      kind_(kind) {}

TemplateStoreError TemplateStoreError::invalid(std::string message) {
  return TemplateStoreError(Case::invalid, std::move(message));
}

TemplateStoreError TemplateStoreError::corrupt() {
  return TemplateStoreError(Case::corrupt, "本机片段库无法读取，请检查数据文件后重试。");
}

TemplateStoreError TemplateStoreError::notFound() {
  return TemplateStoreError(Case::notFound, "这个片段已删除，请重新选择。");
}

TemplateStore::TemplateStore(Path rootURL, FileManager fileManager)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)) {}

TemplateStore::Document TemplateStore::load() const {
  Document document;
  try {
    const std::optional<std::string> bytes = readStoreDocument(fileManager_, documentURL());
    // No document yet is the normal first state, not an error: the built-in list then shows
    // unchanged.
    if (!bytes) return document;
    const Json json = json::parse(*bytes);
    json::requireObject(json);
    document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
    document.records = json::field<std::vector<TemplateRecord>>(json, "records");
    document.deletedIDs = json::field<std::vector<std::string>>(json, "deletedIDs");
  } catch (const SimulatedCrash&) {
    // Must precede the general handler, which would otherwise turn it into a corrupt-store error.
    throw;
  } catch (const std::exception&) {
    // Unreadable files, malformed JSON and missing or mistyped fields all end here, before any
    // write.
    throw TemplateStoreError::corrupt();
  }
  if (!isAcceptable(document)) throw TemplateStoreError::corrupt();
  return document;
}

void TemplateStore::write(const Document& document) const {
  Json json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["records"] = json::encode(document.records);
  json["deletedIDs"] = document.deletedIDs;
  writeStoreDocument(fileManager_, rootURL_, documentURL(), json);
}

// With built-ins t1, t2, t3, stored records t2 and t9, and t1 deleted, the result is the stored
// t2, then t3, then t9.
std::vector<TemplateRecord> TemplateStore::merge(const Document& document,
                                                 const std::vector<TemplateRecord>& initial) {
  return mergedOver(initial, document.records, document.deletedIDs);
}

std::vector<TemplateRecord> TemplateStore::list(const std::vector<TemplateRecord>& merging) const {
  return merge(load(), merging);
}

std::vector<TemplateRecord> TemplateStore::save(const TemplateRecord& record,
                                                const std::vector<TemplateRecord>& initial) const {
  if (std::optional<std::string> issue = validationIssue(record)) throw TemplateStoreError::invalid(*issue);
  // Without a data root nothing is stored yet: refuse a title taken by a built-in template before the lock
  // creates the folder, so a refused save leaves no trace.
  if (!fileManager_.isDirectoryFollowingLinks(rootURL_)) saving(record, Document{}, initial);

  // Taken before loading and held past the write: two saves that loaded the same document would
  // otherwise each write their own version, and the later one would drop the other's record.
  const DataRootLock lock(rootURL_);
  const Document document = saving(record, load(), initial);
  write(document);
  return merge(document, initial);
}

std::vector<TemplateRecord> TemplateStore::remove(const std::string& id,
                                                  const std::vector<TemplateRecord>& initial) const {
  // Called only for its throw; the result is dropped. An unknown id is thus refused before the
  // lock creates the folder.
  if (!fileManager_.isDirectoryFollowingLinks(rootURL_)) removing(id, Document{}, initial);

  const DataRootLock lock(rootURL_);
  const Document document = removing(id, load(), initial);
  write(document);
  return merge(document, initial);
}

TemplateStore::Document TemplateStore::saving(const TemplateRecord& record, Document document,
                                              const std::vector<TemplateRecord>& initial) {
  const std::string title = text::trimWhitespaceAndNewlines(record.title);
  const std::string titleKey = text::caseFolded(title);
  // Compares against the list the user sees, so the title of a deleted built-in is free again.
  // Trimming and case folding make " Notes " clash with "notes"; the record's own id is skipped,
  // so it can be saved again under its title.
  for (const TemplateRecord& other : merge(document, initial)) {
    if (other.id != record.id && text::caseFolded(other.title) == titleKey) {
      throw TemplateStoreError::invalid(std::string(kTitleClashMessage));
    }
  }

  // The old version is dropped and the new one appended, so an edited record of the user's own
  // moves to the end, while one replacing a built-in keeps the built-in's place in the merged
  // list.
  std::erase_if(document.records, [&](const TemplateRecord& stored) { return stored.id == record.id; });
  document.records.push_back(
      TemplateRecord{record.id, title, record.body, text::trimWhitespaceAndNewlines(record.purpose), true});
  // Saving under a deleted id brings it back, and keeps the id out of both lists at once.
  std::erase(document.deletedIDs, record.id);
  return document;
}

TemplateStore::Document TemplateStore::removing(const std::string& id, Document document,
                                                const std::vector<TemplateRecord>& initial) {
  // Looks in the merged list, so a built-in that is already deleted counts as not found.
  const std::vector<TemplateRecord> merged = merge(document, initial);
  if (std::none_of(merged.begin(), merged.end(),
                   [&](const TemplateRecord& listed) { return listed.id == id; })) {
    throw TemplateStoreError::notFound();
  }
  std::erase_if(document.records, [&](const TemplateRecord& stored) { return stored.id == id; });
  // Recorded for every removed id. For an edited built-in this hides the built-in as well, instead
  // of bringing its original text back.
  if (!contains(document.deletedIDs, id)) document.deletedIDs.push_back(id);
  return document;
}

// Returns the message for the first rule broken, or none for a sound record. Title and purpose are
// limited in visible characters, the body in bytes, so a Chinese character in the body counts as
// three.
std::optional<std::string> TemplateStore::validationIssue(const TemplateRecord& record) {
  if (record.id.empty()) return "找不到片段标识，请关闭后重新新建。";
  const std::string title = text::trimWhitespaceAndNewlines(record.title);
  if (title.empty()) return "请填写片段名称。";
  if (text::graphemeCount(title) > titleLimit) return "片段名称最多 80 个字符。";
  if (text::graphemeCount(record.purpose) > purposeLimit) return "片段说明最多 500 个字符。";
  if (text::trimWhitespaceAndNewlines(record.body).empty()) return "请填写规则正文。";
  if (record.body.size() > bodyByteLimit) return "规则正文不能超过 256 KiB，请精简后保存。";
  // Matches anywhere in the body, even in the middle of a sentence, because the markers are added
  // around the text when it is written out.
  if (record.body.find("lumarc:begin") != std::string::npos ||
      record.body.find("lumarc:end") != std::string::npos) {
    return std::string(kMarkerMessage);
  }
  return std::nullopt;
}

}  // namespace lumarc
