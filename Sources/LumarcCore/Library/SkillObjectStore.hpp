#pragma once

// The content-addressed object store under the data root. Every file of every skill revision and every rule
// fragment that a project plan pins is kept once, by the SHA-256 of its bytes; each skill revision also gets
// a manifest, stored under its content hash, listing its files.
//
//   <root>/objects/sha256/<2>/<62>               the bytes of one stored file (mode 0644)
//   <root>/objects/manifests/<2>/<62>.json       the manifest of one skill revision
//   .<UUID>.tmp beside either                    a temporary file while one is written
//
// Stored files and manifests are written once and never changed or deleted: storing content that is already
// there only checks it again, and a stored item whose bytes no longer match is reported (objectCorrupt) and
// left in place. A final file comes into being only by moving a complete, checked temporary file; a
// temporary file that could not be moved into place is removed again.
//
// The store is a value, keeps nothing between calls and takes no lock. Errors are SkillObjectStoreError with
// the codes below; platform failures (PlatformError) and the copier's errors pass through, except in
// loadManifest, where a read or decoding failure is objectCorrupt.
//
// Manifest bytes are json::writePrettySorted with a final line feed; an existing manifest must equal the new
// encoding byte for byte, so that layout can never change.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/FolderWriter.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc {

// The manifest of one skill revision. make() sorts the files by path; decoding keeps the stored order.
struct SkillObjectManifest {
  std::string contentHash;
  std::vector<SkillAssetFile> files;

  static SkillObjectManifest make(std::string contentHash, std::vector<SkillAssetFile> files);
  bool operator==(const SkillObjectManifest&) const = default;
};

void to_json(Json& json, const SkillObjectManifest& manifest);
void from_json(const Json& json, SkillObjectManifest& manifest);  // both keys required

// The exact bytes a manifest is stored as.
std::string encodeManifestBytes(const SkillObjectManifest& manifest);

struct ObjectMaterializationResult {
  std::vector<SkillAssetFile> fileManifest;  // ascending by path
  std::string contentHash;
  std::int64_t objectsWritten = 0;  // stored files newly written, plus 1 for a newly written manifest
  std::int64_t bytes = 0;           // all the folder's files, new or already stored

  bool operator==(const ObjectMaterializationResult&) const = default;
};

struct ObjectStoreVerification {
  std::int64_t checkedObjects = 0;  // distinct digests checked
  std::int64_t checkedBytes = 0;    // their sizes added up

  bool operator==(const ObjectStoreVerification&) const = default;
};

void to_json(Json& json, const ObjectStoreVerification& verification);
void from_json(const Json& json, ObjectStoreVerification& verification);  // both keys required

// what() is the case's Chinese prefix followed directly by the carried text (a path or a digest).
class SkillObjectStoreError : public LumarcCodedError {
 public:
  enum class Case { unsafeRoot, invalidDigest, objectMissing, objectCorrupt, unsafePath };

  SkillObjectStoreError(Case kind, std::string text);
  static SkillObjectStoreError unsafeRoot(std::string path) { return {Case::unsafeRoot, std::move(path)}; }
  static SkillObjectStoreError invalidDigest(std::string digest) {
    return {Case::invalidDigest, std::move(digest)};
  }
  static SkillObjectStoreError objectMissing(std::string digest) {
    return {Case::objectMissing, std::move(digest)};
  }
  static SkillObjectStoreError objectCorrupt(std::string digest) {
    return {Case::objectCorrupt, std::move(digest)};
  }
  static SkillObjectStoreError unsafePath(std::string path) { return {Case::unsafePath, std::move(path)}; }

  static std::string_view codeOf(Case kind) noexcept;
  static std::string_view prefixOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }
  bool operator==(const SkillObjectStoreError& other) const noexcept {
    return kind_ == other.kind_ && text_ == other.text_;
  }

 private:
  Case kind_;
  std::string text_;
};

class SkillObjectStore {
 private:
  // New stored files written and checked under temporary names, given their final names together.
  struct PendingFiles;

 public:
  // `repositoryRoot` is the data root; links in it are resolved and the path standardised. Nothing is
  // created. `makeID` names temporary files.
  explicit SkillObjectStore(const Path& repositoryRoot, FileManager fileManager = FileManager(),
                            UuidGenerator makeID = Uuid::random);

  const Path& repositoryRoot() const noexcept { return repositoryRoot_; }
  const Path& rootURL() const noexcept { return rootURL_; }                    // <root>/objects/sha256
  const Path& manifestsRootURL() const noexcept { return manifestsRootURL_; }  // <root>/objects/manifests
  const FileManager& fileManager() const noexcept { return fileManager_; }

  // Stores every file of the skill folder and its manifest. The folder is streamed, never held: each file is
  // hashed, then, when its object is not stored yet, copied from the same descriptor and checked by hashing
  // the stored bytes back.
  ObjectMaterializationResult materializeSkill(const Path& source) const;

  // New stored files of several skills, named together: materializeSkill with a batch writes and checks them
  // under temporary names, and publish() syncs once, names the objects, syncs again and names the manifests.
  // Until then nothing of them is stored; a batch dropped unpublished removes its temporary files. The store
  // must outlive the batch.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    friend class SkillObjectStore;
    std::unique_ptr<PendingFiles> objects_;
    std::unique_ptr<PendingFiles> manifests_;
  };
  ObjectMaterializationResult materializeSkill(const Path& source, Batch& batch) const;
  // The same for a folder already read (SkillAssetCopier::collect): its files are stored from the collected
  // bytes under the digests taken when they were read, so the folder is neither read nor hashed again. A file
  // stored before is still read back and checked.
  ObjectMaterializationResult materializeSkill(const SkillAssetCollection& collection, Batch& batch) const;
  // The same, where the stored files of the digests in `intact` were just found intact (containsIntactObject):
  // those are not read again.
  ObjectMaterializationResult materializeSkill(const SkillAssetCollection& collection, Batch& batch,
                                               const std::set<std::string>& intact) const;

  // Storing many skills on several threads. reserveSkill() decides on the caller's thread what
  // materializeSkill(collection, batch, intact) would, in the same order and with the same result and batch,
  // but writes nothing: each new file (stored file or manifest) gets its temporary name in the batch and a
  // ReservedFile in `reserved`, whose write() then writes and checks it on any thread (different files on
  // several threads at once). The batch may be published once every reserved file is written; dropped
  // unpublished, it removes them. The collection and the store must outlive the writes. The stored files of
  // the digests in `absent` were just found missing (containsIntactObject) and are not looked for again.
  class ReservedFile {
   public:
    // Writes the file under its temporary name, unflushed (as a batch's files are), and reads a stored file
    // back: objectCorrupt when its bytes do not hash to its digest. The bytes checked are read from the file
    // through the descriptor that wrote them, never taken from the memory they were written from.
    void write() const;

   private:
    friend class SkillObjectStore;
    const SkillObjectStore* store_ = nullptr;
    std::shared_ptr<const FolderWriter> writer_;  // the batch's, on the store's root
    ByteProducer content_;  // the collection's bytes, a manifest's encoding (owned), or a file streamed
    std::string digest_;    // empty for a manifest, which is not read back
    Path temporary_;
    std::string relativeTemporary_;  // temporary_ below the store's root
  };
  ObjectMaterializationResult reserveSkill(const SkillAssetCollection& collection, Batch& batch,
                                           const std::set<std::string>& intact,
                                           const std::set<std::string>& absent,
                                           std::vector<ReservedFile>& reserved) const;

  // Whether the stored file of `digest` is there, read back and hashed as storing the same bytes again checks
  // it: objectCorrupt when its bytes no longer match. Reads only; may run on several threads at once.
  bool containsIntactObject(const std::string& digest) const;
  void publish(Batch& batch) const;
  // The same, naming the files on `pool`'s threads: every stored file is named before the second sync and
  // every manifest after it, whatever their number.
  void publish(Batch& batch, const WorkerPool& pool) const;
  // Stores one blob (a rule fragment's text) and returns its digest.
  std::string materializeData(std::string_view bytes) const;
  // objectMissing without a manifest; objectCorrupt when it cannot be read or decoded or names another hash.
  SkillObjectManifest loadManifest(std::string_view contentHash) const;
  // Rebuilds `to` (emptied first) with exactly the listed files, checked against their digests.
  void restore(const std::vector<SkillAssetFile>& files, const Path& to) const;
  // Rebuilds `to` from a stored manifest whose files must hash to `contentHash`.
  void restore(std::string_view contentHash, const Path& to) const;
  // Checks that every file and rule fragment the lock names is stored intact.
  ObjectStoreVerification verify(const ProjectLockDocument& lock) const;

  // Locations; invalidDigest unless the text is 64 lower-case hexadecimal digits.
  Path objectURL(std::string_view digest) const;
  Path manifestURL(std::string_view contentHash) const;

 private:
  void ensureSafeRoot() const;
  ObjectMaterializationResult materialize(const SkillAssetCollection& collection, Batch& batch,
                                          const std::set<std::string>& intact, const std::set<std::string>& absent,
                                          std::vector<ReservedFile>* reserved) const;
  // `known`: the object was just found intact (true) or missing (false).
  std::int64_t writeObject(const ByteProducer& content, const std::string& digest, PendingFiles* batch = nullptr,
                           std::optional<bool> known = std::nullopt,
                           std::vector<ReservedFile>* reserved = nullptr) const;
  std::int64_t writeManifest(const SkillObjectManifest& manifest, PendingFiles* batch = nullptr,
                             std::vector<ReservedFile>* reserved = nullptr) const;
  std::int64_t placeNewFile(const Path& location, ByteProducer content, const std::string& key,
                            const std::string& digest, PendingFiles* batch,
                            std::vector<ReservedFile>* reserved) const;
  // Writes `content` as a new file at `temporary` (its folder made on the way) and, given a digest, reads it
  // back in pieces and checks it.
  void writeTemporary(const Path& temporary, const ByteProducer& content, const std::string& digest,
                      Durability durability) const;
  // The SHA-256 of a stored file, streamed; read errors as readFile's. The byte count goes to `bytes`.
  std::string sha256OfStored(const Path& location, std::int64_t* bytes = nullptr) const;
  // The same for a batch's file, through the batch's writer, unflushed.
  void writeTemporary(const ReservedFile& file) const;
  // Where `location` lies below the store's root.
  std::string relativeToRoot(const Path& location) const;
  void publish(PendingFiles& batch, const WorkerPool& pool) const;
  void validateRelativePath(std::string_view path) const;
  Path temporarySibling(const Path& final) const;

  Path repositoryRoot_;
  Path rootURL_;
  Path manifestsRootURL_;
  FileManager fileManager_;
  UuidGenerator makeID_;
};

}  // namespace lumarc
