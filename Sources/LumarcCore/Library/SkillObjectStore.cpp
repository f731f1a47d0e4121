/*
 * Files are stored under the SHA-256 of their bytes, together with a manifest for each skill, and
 * skill folders are rebuilt and checked from them. The materialize calls and reserveSkill hash
 * each file and pass it through writeObject, which skips what is already stored; placeNewFile then
 * gives the rest temporary names, and writeManifest does the same for the file list. Their shared
 * state is a Batch holding two PendingFiles, objects and manifests, whose files get final names
 * only in publish, objects first. Reserved files must have been written before that publish.
 * Reading goes the other way: loadManifest finds the list, and restore copies each object out
 * while hashing it again.
 */
#include "LumarcCore/Library/SkillObjectStore.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <set>
#include <utility>

#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/SkillAssetFileReader.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// One mode serves every stored file because an object may be shared by files with different modes.
// Whether a file is executable is kept in the manifest entry, and restore applies it.
constexpr mode_t objectMode = 0644;

// Sorts by the NFC form of each path, computed once per file, while the stored path keeps its own
// spelling. Paths whose NFC forms are equal stay in the order given, because the sort is stable.
void sortByPath(std::vector<SkillAssetFile>& files) {
  std::vector<std::pair<std::string, SkillAssetFile>> keyed;
  keyed.reserve(files.size());
  // The move here is only a cast: nfc reads file.path before the pair's constructor takes the file
  // over, so the key is built from the full path.
  for (SkillAssetFile& file : files) keyed.emplace_back(text::nfc(file.path), std::move(file));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  files.clear();
  for (auto& item : keyed) files.push_back(std::move(item.second));
}

// This hash covers the entries made from the file list, not the encoded manifest's bytes. It
// therefore cannot be checked by hashing the manifest file, and restore calls this function again
// instead.
std::string contentHashOf(const std::vector<SkillAssetFile>& files) {
  std::vector<SkillAssetHashEntry> entries;
  entries.reserve(files.size());
  for (const SkillAssetFile& file : files) entries.push_back(SkillAssetCopier::hashEntry(file));
  return SkillAssetCopier::hashManifest(std::move(entries));
}

// The digest is checked before it is cut up, so the substr calls stay in range and no separator
// can enter the path. With the suffix ".json", a digest starting "ab12" becomes
// <folder>/ab/12….json: 2 digits name the subfolder and the other 62 the file.
Path locationIn(const Path& folder, std::string_view digest, std::string_view suffix) {
  if (!Sha256::isHexDigest(digest)) throw SkillObjectStoreError::invalidDigest(std::string(digest));
  return folder / std::string(digest.substr(0, 2)) / (std::string(digest.substr(2)) + std::string(suffix));
}

}  // namespace

// ---- records ----

SkillObjectManifest SkillObjectManifest::make(std::string contentHash, std::vector<SkillAssetFile> files) {
  sortByPath(files);
  return {std::move(contentHash), std::move(files)};
}

void to_json(Json& json, const SkillObjectManifest& manifest) {
  json = Json::object();
  json["contentHash"] = manifest.contentHash;
  json["files"] = manifest.files;
}

void from_json(const Json& json, SkillObjectManifest& manifest) {
  // The fields are assigned one after the other, so a failure on "files" leaves contentHash
  // already changed. loadManifest decodes into a fresh value and is not affected.
  json::requireObject(json, "SkillObjectManifest");
  manifest.contentHash = json::field<std::string>(json, "contentHash");
  manifest.files = json::field<std::vector<SkillAssetFile>>(json, "files");
}

// writeManifest compares a stored manifest with these bytes. A change in how SkillAssetFile is
// encoded would therefore make it report manifests already stored as objectCorrupt.
std::string encodeManifestBytes(const SkillObjectManifest& manifest) {
  return json::writePrettySorted(Json(manifest), /*finalNewline=*/true);
}

void to_json(Json& json, const ObjectStoreVerification& verification) {
  json = Json::object();
  json["checkedObjects"] = verification.checkedObjects;
  json["checkedBytes"] = verification.checkedBytes;
}

void from_json(const Json& json, ObjectStoreVerification& verification) {
  json::requireObject(json, "ObjectStoreVerification");
  verification.checkedObjects = json::field<std::int64_t>(json, "checkedObjects");
  verification.checkedBytes = json::field<std::int64_t>(json, "checkedBytes");
}

std::string_view SkillObjectStoreError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::unsafeRoot:
      return "OBJECT_STORE_UNSAFE";
    case Case::invalidDigest:
      return "OBJECT_DIGEST_INVALID";
    case Case::objectMissing:
      return "OFFLINE_OBJECT_MISSING";
    case Case::objectCorrupt:
      return "OFFLINE_OBJECT_CORRUPT";
    case Case::unsafePath:
      return "PATH_OUTSIDE_ROOT";
  }
  // The switch has no default, so a compiler can warn when a new case is left out. With assertions
  // disabled the function still has to return something, since it is noexcept, and it falls back
  // to the corrupt-object code.
  assert(false && "unknown SkillObjectStoreError case");
  return "OFFLINE_OBJECT_CORRUPT";
}

std::string_view SkillObjectStoreError::prefixOf(Case kind) noexcept {
  switch (kind) {
    case Case::unsafeRoot:
      return "对象存储根目录不安全：";
    case Case::invalidDigest:
      return "对象 hash 无效：";
    case Case::objectMissing:
      return "离线对象缺失：";
    case Case::objectCorrupt:
      return "离线对象内容与 hash 不一致：";
    case Case::unsafePath:
      return "对象恢复路径不安全：";
  }
  assert(false && "unknown SkillObjectStoreError case");
  return "离线对象内容与 hash 不一致：";
}

// The base class is built first and only reads `text` for the message; the move into text_ comes
// after it. Moving `text` earlier would leave the message with only its prefix.
SkillObjectStoreError::SkillObjectStoreError(Case kind, std::string text)
    : LumarcCodedError(std::string(codeOf(kind)), std::string(prefixOf(kind)) + text),
      kind_(kind),
      text_(std::move(text)) {}

// ---- store ----

SkillObjectStore::SkillObjectStore(const Path& repositoryRoot, FileManager fileManager, UuidGenerator makeID)
    : repositoryRoot_(FileManager::standardize(FileManager::resolve(repositoryRoot))),
      rootURL_(repositoryRoot_ / "objects" / "sha256"),
      manifestsRootURL_(repositoryRoot_ / "objects" / "manifests"),
      fileManager_(std::move(fileManager)),
      makeID_(makeID ? std::move(makeID) : UuidGenerator(Uuid::random)) {}

Path SkillObjectStore::objectURL(std::string_view digest) const {
  return locationIn(rootURL_, digest, "");
}

Path SkillObjectStore::manifestURL(std::string_view contentHash) const {
  return locationIn(manifestsRootURL_, contentHash, ".json");
}

// Called before anything is stored or restored. It only checks and creates nothing: the folders
// appear when the first file is written into them.
void SkillObjectStore::ensureSafeRoot() const {
  if (fileManager_.statInfo(repositoryRoot_).type != FileType::directory) {
    throw SkillObjectStoreError::unsafeRoot(repositoryRoot_.string());
  }
  // lstatInfo looks at the entry itself, where statInfo would follow a link and report its target.
  // A link at any of these three places is refused wherever it leads.
  for (const Path& folder : {repositoryRoot_ / "objects", rootURL_, manifestsRootURL_}) {
    if (fileManager_.lstatInfo(folder).type == FileType::symlink) {
      throw SkillObjectStoreError::unsafeRoot(folder.string());
    }
  }
  // The resolved path may differ from the plain one only if it still lies strictly inside the data
  // root; a location that resolves elsewhere is refused.
  const Path resolved = FileManager::standardize(FileManager::resolve(rootURL_));
  if (resolved != FileManager::standardize(rootURL_) &&
      !FileManager::isStrictlyInside(resolved, repositoryRoot_)) {
    throw SkillObjectStoreError::unsafeRoot(rootURL_.string());
  }
}

// The temporary file shares its final folder so that the later move is a rename within one
// directory and not a copy. For an object under ab/ the name is ab/.<UUID>.tmp.
Path SkillObjectStore::temporarySibling(const Path& final) const {
  // Appended piece by piece: the "." + string + ".tmp" form trips a false -Wrestrict in GCC 12 at -O3.
  std::string name = ".";
  name += makeID_().string();
  name += ".tmp";
  return final.parent_path() / name;
}

// A batch holds files whose content is written (not yet flushed) and checked, waiting for their final names.
// Publishing flushes the file system once and then names them all: a stored file under its final name is
// always complete, without a flush per file. The names reach the disk with the next flush (the plan's, and the
// one before a transaction records a lock naming them).
// The files are written and named through one descriptor of the store's root, by their paths below it.
struct SkillObjectStore::PendingFiles {
  // Entry keeps each path in two forms: the full location, from which publish finds the folder to
  // sync, and the two paths below the root, which the FolderWriter needs for the move.
  struct Entry {
    // Owns the temporary file until publish has moved it and dismissed the guard. Destroying an
    // entry before that removes the file, which is how a dropped batch cleans up.
    std::unique_ptr<PathRemovalGuard> temporary;
    Path location;
    std::string temporaryBelowRoot;
    std::string locationBelowRoot;
  };
  std::shared_ptr<const FolderWriter> writer;  // opened with the first file
  std::vector<Entry> entries;
  // Holds the keys passed to placeNewFile: object digests in one PendingFiles, content hashes in
  // the other. A waiting file has no final name yet, so looking in the store would not find it.
  std::set<std::string> digests;  // already waiting: a second file with the same bytes stores nothing
};

std::string SkillObjectStore::sha256OfStored(const Path& location, std::int64_t* bytes) const {
  Sha256 hasher;
  const std::int64_t count = fileManager_.readPieces(location, [&](std::string_view piece) { hasher.update(piece); });
  // The count is handed out only after the whole file has been read; if reading throws, `bytes`
  // keeps its earlier value.
  if (bytes) *bytes = count;
  return hasher.finishHex();
}

// There are three outcomes: false when nothing is there, true when the bytes match, and a throw
// when they do not. A damaged object is never reported as merely absent, because the caller would
// then try to store over it.
bool SkillObjectStore::containsIntactObject(const std::string& digest) const {
  const Path location = objectURL(digest);
  if (!fileManager_.exists(location)) return false;
  if (sha256OfStored(location) == digest) return true;
  throw SkillObjectStoreError::objectCorrupt(digest);
}

void SkillObjectStore::writeTemporary(const Path& temporary, const ByteProducer& content, const std::string& digest,
                                      Durability durability) const {
  fileManager_.createDirectories(temporary.parent_path(), 0755, durability);
  fileManager_.writeNewFileFrom(temporary, content, objectMode, durability);  // exact bits, whatever the umask
  // An empty digest means there is nothing to compare, which is the case for manifests. On a
  // mismatch the bad file is left to the guard held by placeNewFile, which removes it as the
  // exception passes.
  if (!digest.empty() && sha256OfStored(temporary) != digest) {
    throw SkillObjectStoreError::objectCorrupt(digest);
  }
}

void SkillObjectStore::writeTemporary(const ReservedFile& file) const {
  const auto attempt = [&] {
    if (file.digest_.empty()) {
      file.writer_->writeNewFileFrom(file.relativeTemporary_, file.content_, objectMode, Durability::deferred);
    } else if (file.writer_->writeNewFileHashingBack(file.relativeTemporary_, file.content_, objectMode,
                                                     Durability::deferred) != file.digest_) {
      throw SkillObjectStoreError::objectCorrupt(file.digest_);
    }
  };
  try {
    attempt();
    return;
  } catch (const PlatformError& error) {
    // Only a missing folder is worth a second attempt; any other platform error would come back or
    // hide its cause, so it goes to the caller.
    if (error.errorNumber() != ENOENT) throw;
  }
  // The first file of its folder: the folder is made and the file written again. Most files find theirs.
  fileManager_.createDirectories(file.temporary_.parent_path(), 0755, Durability::deferred);
  // The producer may run a second time here, so it has to give the same bytes from the start on
  // each call. The one in materializeSkill rewinds its reader for this.
  attempt();
}

// Works on the text of the paths, which is enough because the locations are built by appending to
// repositoryRoot_. With root "/data", "/data/objects/sha256/ab/cd" is cut after 6 characters to
// "objects/sha256/ab/cd". The root "/" already ends in its separator, so there only 1 character is
// cut.
std::string SkillObjectStore::relativeToRoot(const Path& location) const {
  const std::string& root = repositoryRoot_.native();
  assert(location.native().size() > root.size() + 1 && location.native().starts_with(root));
  return location.native().substr(root == "/" ? 1 : root.size() + 1);
}

void SkillObjectStore::ReservedFile::write() const { store_->writeTemporary(*this); }

// A new stored file comes into being under a temporary name beside its final place: written there now, or
// only reserved for a ReservedFile to write. In a batch it waits there under `key`; alone it is moved into
// place at once.
std::int64_t SkillObjectStore::placeNewFile(const Path& location, ByteProducer content, const std::string& key,
                                            const std::string& digest, PendingFiles* batch,
                                            std::vector<ReservedFile>* reserved) const {
  // A reserved file is written after this call returns, so its guard must live on in a batch.
  // Without one, the guard would be destroyed at the end of this function.
  assert(!reserved || batch);
  auto temporary = std::make_unique<PathRemovalGuard>(fileManager_, temporarySibling(location));
  if (!batch) {
    // Without a batch the order is write and flush, check, move, dismiss. The content is on disk
    // before the final name exists, and a throw before the dismiss leaves the guard to remove the
    // temporary file.
    writeTemporary(temporary->path(), content, digest, Durability::immediate);
    fileManager_.moveNoReplace(temporary->path(), location);
    temporary->dismiss();
    return 1;
  }
  // The writer is opened with the first new file, so a batch that finds everything already stored
  // never opens one. It is shared because each ReservedFile keeps its own reference.
  if (!batch->writer) batch->writer = std::make_shared<const FolderWriter>(fileManager_, repositoryRoot_);
  ReservedFile file;
  file.store_ = this;
  file.writer_ = batch->writer;
  file.content_ = std::move(content);
  file.digest_ = digest;
  file.temporary_ = temporary->path();
  file.relativeTemporary_ = relativeToRoot(file.temporary_);
  // Copied before `file` may be moved into `reserved`, since the batch entry needs the same path
  // afterwards.
  std::string temporaryBelowRoot = file.relativeTemporary_;
  if (reserved) {
    reserved->push_back(std::move(file));
  } else {
    // The write comes before the batch records the file. If it throws, neither the key nor an
    // entry is left behind, so a later file with the same bytes is not skipped in favour of one
    // that was never stored.
    file.write();
  }
  // `key` is separate from `digest` because a manifest passes an empty digest to skip the check
  // but still has to be recognised by its content hash.
  batch->digests.insert(key);
  batch->entries.push_back({std::move(temporary), location, std::move(temporaryBelowRoot), relativeToRoot(location)});
  // A reserved file counts as written already, which keeps the result of reserveSkill equal to
  // that of materializeSkill.
  return 1;
}

std::int64_t SkillObjectStore::writeObject(const ByteProducer& content, const std::string& digest,
                                           PendingFiles* batch, std::optional<bool> known,
                                           std::vector<ReservedFile>* reserved) const {
  // Computed before the early returns so that a malformed digest throws even when nothing would
  // need storing.
  const Path location = objectURL(digest);
  if (known == true || (batch && batch->digests.contains(digest))) return 0;
  // `!known` is true only when the optional is empty, not when it holds false. A known false
  // therefore skips the lookup and goes straight to placeNewFile, while an empty one costs a read
  // of the stored object.
  if (!known && containsIntactObject(digest)) return 0;
  return placeNewFile(location, content, digest, digest, batch, reserved);
}

std::int64_t SkillObjectStore::writeManifest(const SkillObjectManifest& manifest, PendingFiles* batch,
                                             std::vector<ReservedFile>* reserved) const {
  const Path location = manifestURL(manifest.contentHash);
  // The same content hash gives the same bytes: one waiting in the batch is this manifest.
  if (batch && batch->digests.contains(manifest.contentHash)) return 0;
  auto bytes = std::make_shared<const std::string>(encodeManifestBytes(manifest));
  if (fileManager_.exists(location)) {
    std::string existing;
    try {
      existing = fileManager_.readFile(location);
    } catch (const PlatformError&) {
      throw SkillObjectStoreError::objectCorrupt(manifest.contentHash);
    }
    // The comparison is byte for byte because the content hash is not the hash of this file. An
    // existing manifest that differs is reported and never overwritten.
    if (existing == *bytes) return 0;
    throw SkillObjectStoreError::objectCorrupt(manifest.contentHash);
  }
  // The encoding is owned by the producer: a reserved manifest is written after this call returns.
  return placeNewFile(location, [bytes](const ByteSink& sink) { sink(*bytes); }, manifest.contentHash, "", batch,
                      reserved);
}

void SkillObjectStore::publish(PendingFiles& batch, const WorkerPool& pool) const {
  if (batch.entries.empty()) return;
  std::set<Path> folders;
  std::set<dev_t> devices;
  for (const PendingFiles::Entry& entry : batch.entries) {
    Path folder = entry.location.parent_path();
    // Each folder is looked at once, and each device is synced once. With 40 files in 30 folders
    // on one file system this makes 30 statInfo calls and a single sync.
    if (!folders.insert(folder).second) continue;
    if (devices.insert(fileManager_.statInfo(folder).device).second) fileManager_.syncFileSystem(folder);
  }
  pool.forEach(batch.entries.size(), [&](std::size_t index) {
    PendingFiles::Entry& entry = batch.entries[index];
    // The sync above must be finished before any move: a final name that reached the disk ahead of
    // its content could stand for an incomplete file after a crash.
    batch.writer->moveNoReplace(entry.temporaryBelowRoot, entry.locationBelowRoot, Durability::deferred);
    // Dismissed only after its own move, so a file whose move failed is still removed by its
    // guard. Each index touches only its own entry, so the threads share no changing entry.
    entry.temporary->dismiss();
  });
  // Only the entries are dropped; `digests` stays filled. If the batch is used again, content it
  // has already published is skipped without reading it back.
  batch.entries.clear();
}

// Constructor and destructor are defined here because unique_ptr needs the complete PendingFiles
// type to delete it, and the header only declares that type.
SkillObjectStore::Batch::Batch() : objects_(std::make_unique<PendingFiles>()), manifests_(std::make_unique<PendingFiles>()) {}
SkillObjectStore::Batch::~Batch() = default;

ObjectMaterializationResult SkillObjectStore::materializeSkill(const Path& source) const {
  // The local batch makes this all or nothing up to publish: if a file fails while the folder is
  // walked, destroying the batch removes the temporary files made so far.
  Batch batch;
  ObjectMaterializationResult result = materializeSkill(source, batch);
  publish(batch);
  return result;
}

ObjectMaterializationResult SkillObjectStore::materializeSkill(const Path& source, Batch& batch) const {
  ensureSafeRoot();
  ObjectMaterializationResult result;
  std::vector<SkillAssetFile> files;
  SkillAssetCopier::analyzeHandingOn(
      source, [&](const std::string& relativePath, std::uint16_t mode, const std::string& digest, std::int64_t bytes,
                  SkillAssetFileReader& content) {
        // Copied from the descriptor just hashed; the stored bytes are hashed back, so a file that changed in
        // between is refused (objectCorrupt) rather than stored under another digest. Written at once: the
        // reader lives only while the walk is at this file.
        const ByteProducer streamed = [&content](const ByteSink& sink) {
          // Hashing has already read through this file, so the reader goes back to the start;
          // otherwise the copy would miss the bytes already read.
          content.rewind();
          content.stream(sink);
        };
        result.objectsWritten += writeObject(streamed, digest, batch.objects_.get());
        result.bytes += bytes;
        // Any one of the three execute bits marks the file executable: 0744 & 0111 gives 0100,
        // which is true, while 0644 & 0111 gives 0. The other mode bits are not recorded.
        files.push_back({relativePath, digest, (mode & 0111) != 0, bytes});
      });
  sortByPath(files);
  // The hash has to come after all files are collected, because it names the manifest written
  // next. Objects and manifest go into separate PendingFiles so that publish can keep their order.
  result.contentHash = contentHashOf(files);
  result.objectsWritten += writeManifest(SkillObjectManifest::make(result.contentHash, files), batch.manifests_.get());
  result.fileManifest = std::move(files);
  return result;
}

ObjectMaterializationResult SkillObjectStore::materializeSkill(const SkillAssetCollection& collection,
                                                               Batch& batch) const {
  return materializeSkill(collection, batch, {});
}

ObjectMaterializationResult SkillObjectStore::materializeSkill(const SkillAssetCollection& collection, Batch& batch,
                                                               const std::set<std::string>& intact) const {
  return materialize(collection, batch, intact, {}, nullptr);
}

ObjectMaterializationResult SkillObjectStore::reserveSkill(const SkillAssetCollection& collection, Batch& batch,
                                                           const std::set<std::string>& intact,
                                                           const std::set<std::string>& absent,
                                                           std::vector<ReservedFile>& reserved) const {
  return materialize(collection, batch, intact, absent, &reserved);
}

// Both the writing and the reserving calls end here, so they make the same decisions in the same
// order. A null `reserved` writes each new file at once; otherwise the files are only queued.
ObjectMaterializationResult SkillObjectStore::materialize(const SkillAssetCollection& collection, Batch& batch,
                                                          const std::set<std::string>& intact,
                                                          const std::set<std::string>& absent,
                                                          std::vector<ReservedFile>* reserved) const {
  ensureSafeRoot();
  ObjectMaterializationResult result;
  std::vector<SkillAssetFile> files;
  const std::vector<SkillAssetFile>& digests = collection.analysis.fileManifest;
  for (std::size_t index = 0; index < collection.files.size(); ++index) {
    const SkillAssetFileRecord& record = collection.files[index];
    // A collection pairs them by construction; anything else is hashed here rather than trusted.
    const bool paired = index < digests.size() && digests[index].path == record.relativePath;
    const std::string digest = paired ? digests[index].sha256 : SkillAssetCopier::sha256(record.content);
    std::optional<bool> known;
    if (intact.contains(digest)) known = true;
    // Checked after `intact`, so a digest in both sets counts as absent. A digest in neither
    // leaves `known` empty, and writeObject looks in the store itself.
    if (absent.contains(digest)) known = false;
    const std::string_view bytes = record.content;  // the collection outlives the writes
    result.objectsWritten +=
        writeObject([bytes](const ByteSink& sink) { sink(bytes); }, digest, batch.objects_.get(), known, reserved);
    const auto size = static_cast<std::int64_t>(record.content.size());
    // Sizes count per file and objects per distinct content. Two new files with the same 10 bytes
    // add 20 to `bytes` but only 1 to objectsWritten, or 2 with a new manifest.
    result.bytes += size;
    files.push_back({record.relativePath, digest, (record.mode & 0111) != 0, size});
  }
  sortByPath(files);
  result.contentHash = contentHashOf(files);
  result.objectsWritten +=
      writeManifest(SkillObjectManifest::make(result.contentHash, files), batch.manifests_.get(), reserved);
  result.fileManifest = std::move(files);
  return result;
}

// A manifest is named only once the objects it lists are durably named: the first sync flushes their content,
// the second one their names together with the manifests' content.
void SkillObjectStore::publish(Batch& batch) const { publish(batch, WorkerPool(1)); }

void SkillObjectStore::publish(Batch& batch, const WorkerPool& pool) const {
  // If naming the objects throws, the manifests are not reached, so none is published that lists
  // an object without its final name. With no new objects waiting, this call returns without a
  // sync.
  publish(*batch.objects_, pool);
  publish(*batch.manifests_, pool);
}

std::string SkillObjectStore::materializeData(std::string_view bytes) const {
  ensureSafeRoot();
  std::string digest = SkillAssetCopier::sha256(bytes);
  // No batch is passed, so the blob is written, flushed and moved before this returns, and the
  // producer's view of the caller's bytes is not used later. The digest is returned whether or not
  // the blob was new.
  writeObject([bytes](const ByteSink& sink) { sink(bytes); }, digest);
  return digest;
}

SkillObjectManifest SkillObjectStore::loadManifest(std::string_view contentHash) const {
  const Path location = manifestURL(contentHash);
  // Checked before reading so that an absent manifest is told apart from an unreadable one, which
  // becomes objectCorrupt below.
  if (!fileManager_.exists(location)) throw SkillObjectStoreError::objectMissing(std::string(contentHash));
  SkillObjectManifest manifest;
  try {
    manifest = json::parse(fileManager_.readFile(location)).get<SkillObjectManifest>();
  } catch (const PlatformError&) {
    throw SkillObjectStoreError::objectCorrupt(std::string(contentHash));
  } catch (const JsonDecodeError&) {
    throw SkillObjectStoreError::objectCorrupt(std::string(contentHash));
  } catch (const Json::exception&) {
    throw SkillObjectStoreError::objectCorrupt(std::string(contentHash));
  }
  // Compares only the hash the manifest states about itself. Whether its file list really gives
  // that hash is checked by the restore overload that takes a content hash.
  if (manifest.contentHash != contentHash)
    throw SkillObjectStoreError::objectCorrupt(std::string(contentHash));
  return manifest;
}

// Refuses an empty path, a leading slash, a NUL character, which would cut the name short in
// system calls, and any component that is exactly "..". "a/../b" is refused at its second
// component, while "a..b" is one ordinary name and passes.
void SkillObjectStore::validateRelativePath(std::string_view path) const {
  bool refused = path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos;
  std::size_t start = 0;
  while (!refused && start <= path.size()) {
    // When no slash is left, find returns npos; min turns it into the path's length, so the last
    // component is still examined, as in "a/..", and adding 1 cannot wrap round to 0.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (path.substr(start, slash - start) == "..") refused = true;
    start = slash + 1;
  }
  if (refused) throw SkillObjectStoreError::unsafePath(std::string(path));
}

// The rebuilt folder is a working copy that is read back at once and never relied on after a crash, and it is
// emptied first, so its files are written as new files without a flush each.
void SkillObjectStore::restore(const std::vector<SkillAssetFile>& files, const Path& to) const {
  ensureSafeRoot();
  const Path target = FileManager::standardize(to);
  // The old content goes before any entry is checked. A throw further down therefore leaves the
  // folder holding only the files restored so far.
  fileManager_.removeIfPresent(target);
  fileManager_.createDirectories(target, 0755, Durability::deferred);
  for (const SkillAssetFile& file : files) {
    validateRelativePath(file.path);
    const Path destination = FileManager::standardize(target / file.path);
    // A second check, on the finished path instead of its components. Strictly inside also
    // excludes the target folder itself, which the component check does not rule out.
    if (!FileManager::isStrictlyInside(destination, target))
      throw SkillObjectStoreError::unsafePath(file.path);
    if (!Sha256::isHexDigest(file.sha256)) throw SkillObjectStoreError::invalidDigest(file.sha256);
    const Path object = objectURL(file.sha256);
    // Only the executable flag survives storage, so other bits come back normalised: a 0700 script
    // returns as 0755 and a 0600 text as 0644.
    const mode_t mode = file.executable ? 0755 : 0644;
    fileManager_.createDirectories(destination.parent_path(), 0755, Durability::deferred);
    // Copied while hashed: a stored file that no longer matches its digest leaves no file behind (the copy
    // is removed as the check throws).
    fileManager_.writeNewFileFrom(
        destination,
        [&](const ByteSink& sink) {
          Sha256 hasher;
          fileManager_.readPieces(object, [&](std::string_view piece) {
            hasher.update(piece);
            sink(piece);
          });
          // The digest is known only after the last piece, when the bytes have already gone to the
          // sink. Throwing from inside the producer makes the write itself fail, so the file is
          // not kept.
          if (hasher.finishHex() != file.sha256) throw SkillObjectStoreError::objectCorrupt(file.sha256);
        },
        mode, Durability::deferred);
    fileManager_.setPermissions(destination, mode);
  }
}

void SkillObjectStore::restore(std::string_view contentHash, const Path& to) const {
  const SkillObjectManifest manifest = loadManifest(contentHash);  // refuses a manifest naming another hash
  // Finds a manifest whose file list was altered while its contentHash field still matches. It
  // runs before the other overload empties `to`, so a bad manifest leaves that folder untouched.
  if (contentHashOf(manifest.files) != contentHash) {
    throw SkillObjectStoreError::objectCorrupt(std::string(contentHash));
  }
  restore(manifest.files, to);
}

// Reads each distinct object in full and stops at the first one missing or damaged, so the totals
// are returned only when all are intact. Manifests are not read here.
ObjectStoreVerification SkillObjectStore::verify(const ProjectLockDocument& lock) const {
  // The set counts shared content once. Two skills sharing a 100-byte file plus one instruction of
  // 50 bytes give checkedObjects 2 and checkedBytes 150.
  std::set<std::string> digests;
  for (const LockedSkillRevision& skill : lock.skills) {
    for (const SkillAssetFile& file : skill.files) digests.insert(file.sha256);
  }
  for (const LockedInstructionRevision& instruction : lock.instructions) digests.insert(instruction.sha256);

  ObjectStoreVerification verification;
  for (const std::string& digest : digests) {
    const Path location = objectURL(digest);
    if (!fileManager_.exists(location)) throw SkillObjectStoreError::objectMissing(digest);
    std::int64_t bytes = 0;
    if (sha256OfStored(location, &bytes) != digest) throw SkillObjectStoreError::objectCorrupt(digest);
    ++verification.checkedObjects;
    verification.checkedBytes += bytes;
  }
  return verification;
}

}  // namespace lumarc
