#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Library/SkillLibraryTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// The folder of the content-hash worked example: SKILL.md "abc" (0644) and an empty scripts/run.sh (0755).
const std::string exampleHash = "16ea52c92ae9c0dd58be4b772a3afbc3d713ca068722603b0a2fa2cd464261c3";
const std::string abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The stored form of that folder's manifest. These bytes must never change: an existing manifest is compared
// with the new encoding byte for byte, so a different layout would refuse every manifest already stored.
const std::string exampleManifestBytes = R"({
  "contentHash" : "16ea52c92ae9c0dd58be4b772a3afbc3d713ca068722603b0a2fa2cd464261c3",
  "files" : [
    {
      "bytes" : 3,
      "executable" : false,
      "path" : "SKILL.md",
      "sha256" : "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
    },
    {
      "bytes" : 0,
      "executable" : true,
      "path" : "scripts/run.sh",
      "sha256" : "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
    }
  ]
}
)";

class SkillObjectStoreTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory temporary;
  fs::path dataRoot = temporary / "data";
  fs::path skill = temporary / "skill";
  SkillObjectStore store{dataRoot};

  void SetUp() override {
    fs::create_directories(dataRoot);
    writeFile(skill / "SKILL.md", "abc");
    writeFile(skill / "scripts" / "run.sh", "", 0755);
  }

  // Every file below the objects folder, as paths relative to it.
  std::vector<std::string> storedFiles() {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& item : fs::recursive_directory_iterator(dataRoot / "objects", ignored)) {
      if (!item.is_directory()) files.push_back(fs::relative(item.path(), dataRoot / "objects").string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

ProjectLockDocument lockOf(std::vector<std::vector<SkillAssetFile>> skills,
                           std::vector<std::string> fragments) {
  ProjectLockDocument lock;
  int number = 0;
  for (auto& files : skills) {
    lock.skills.emplace_back("s" + std::to_string(number++), "src", "", std::nullopt, std::string(64, '0'),
                             "required", std::move(files));
  }
  for (const std::string& digest : fragments)
    lock.instructions.push_back({"i" + digest.substr(0, 4), "t.md", digest, 0});
  return lock;
}

TEST_F(SkillObjectStoreTest, ManifestBytesArePinned) {
  const ObjectMaterializationResult result = store.materializeSkill(skill);
  EXPECT_EQ(result.contentHash, exampleHash);
  EXPECT_EQ(readFile(store.manifestURL(exampleHash)), exampleManifestBytes);
  EXPECT_EQ(store.manifestURL(exampleHash),
            dataRoot / "objects" / "manifests" / "16" / (exampleHash.substr(2) + ".json"));
  EXPECT_EQ(store.objectURL(abcDigest), dataRoot / "objects" / "sha256" / "ba" / abcDigest.substr(2));
  EXPECT_EQ(encodeManifestBytes(SkillObjectManifest::make(exampleHash, result.fileManifest)),
            exampleManifestBytes);
}

TEST_F(SkillObjectStoreTest, StoringTheSameFolderTwiceWritesNothingTheSecondTime) {
  writeFile(skill / "copy.md", "abc");  // same bytes as SKILL.md: one stored object
  const ObjectMaterializationResult first = store.materializeSkill(skill);
  EXPECT_EQ(first.objectsWritten, 3);  // two distinct blobs + the manifest
  EXPECT_EQ(first.bytes, 6);
  ASSERT_EQ(first.fileManifest.size(), 3u);
  EXPECT_EQ(first.fileManifest[0].path, "SKILL.md");
  EXPECT_EQ(first.fileManifest[1].path, "copy.md");
  EXPECT_TRUE(first.fileManifest[2].executable);
  EXPECT_EQ(fs::status(store.objectURL(abcDigest)).permissions() & fs::perms::mask,
            static_cast<fs::perms>(0644));
  const std::vector<std::string> before = storedFiles();

  const ObjectMaterializationResult second = store.materializeSkill(skill);
  EXPECT_EQ(second.objectsWritten, 0);
  EXPECT_EQ(second.contentHash, first.contentHash);
  EXPECT_EQ(second.bytes, first.bytes);
  EXPECT_EQ(second.fileManifest, first.fileManifest);
  EXPECT_EQ(storedFiles(), before);
  EXPECT_EQ(store.loadManifest(first.contentHash).files, first.fileManifest);
}

TEST_F(SkillObjectStoreTest, CorruptStoredItemsAreReportedAndLeftInPlace) {
  writeFile(store.objectURL(abcDigest), "tampered");
  EXPECT_EQ(codeThrownBy([&] { store.materializeSkill(skill); }), "OFFLINE_OBJECT_CORRUPT");
  EXPECT_EQ(codeThrownBy([&] { store.materializeData("abc"); }), "OFFLINE_OBJECT_CORRUPT");
  EXPECT_EQ(readFile(store.objectURL(abcDigest)), "tampered");
}

// An existing manifest must be byte-identical to the new encoding: one byte of difference, even white space
// or the final line feed, is refused and the file is left as it was.
TEST_F(SkillObjectStoreTest, ManifestDifferingByOneByteIsRefused) {
  const std::vector<std::pair<const char*, std::string>> variants = {
      {"no final line feed", exampleManifestBytes.substr(0, exampleManifestBytes.size() - 1)},
      {"extra final line feed", exampleManifestBytes + "\n"},
      {"compact spacing",
       [] {
         std::string text = exampleManifestBytes;
         text.replace(text.find(" : "), 3, ": ");
         return text;
       }()},
      {"one digit changed",
       [] {
         std::string text = exampleManifestBytes;
         text[text.find("\"bytes\" : 3") + 10] = '4';
         return text;
       }()},
  };
  for (const auto& [label, bytes] : variants) {
    SCOPED_TRACE(label);
    fs::remove_all(dataRoot / "objects");
    writeFile(store.manifestURL(exampleHash), bytes);
    EXPECT_EQ(codeThrownBy([&] { store.materializeSkill(skill); }), "OFFLINE_OBJECT_CORRUPT");
    EXPECT_EQ(readFile(store.manifestURL(exampleHash)), bytes);
  }
}

TEST_F(SkillObjectStoreTest, InvalidDigestsAreRefused) {
  const std::vector<std::string> invalid = {
      std::string(63, 'a'),
      std::string(65, 'a'),
      "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
      std::string(63, 'a') + "g",
      "",
      "../" + std::string(61, 'a')};
  for (const std::string& digest : invalid) {
    SCOPED_TRACE(digest);
    EXPECT_EQ(codeThrownBy([&] { store.objectURL(digest); }), "OBJECT_DIGEST_INVALID");
    EXPECT_EQ(codeThrownBy([&] { store.loadManifest(digest); }), "OBJECT_DIGEST_INVALID");
    EXPECT_EQ(codeThrownBy([&] { store.verify(lockOf({}, {digest})); }), "OBJECT_DIGEST_INVALID");
  }
  EXPECT_EQ(codeThrownBy([&] {
              store.restore({{"a", std::string(64, 'A'), false, 0}}, temporary / "out");
            }),
            "OBJECT_DIGEST_INVALID");
}

TEST_F(SkillObjectStoreTest, UnsafeRootIsRefused) {
  const ObjectMaterializationResult stored = store.materializeSkill(skill);
  fs::rename(dataRoot / "objects", temporary / "elsewhere");
  fs::create_directory_symlink(temporary / "elsewhere", dataRoot / "objects");
  EXPECT_EQ(codeThrownBy([&] { store.materializeSkill(skill); }), "OBJECT_STORE_UNSAFE");
  EXPECT_EQ(codeThrownBy([&] { store.materializeData("x"); }), "OBJECT_STORE_UNSAFE");
  EXPECT_EQ(codeThrownBy([&] { store.restore(stored.fileManifest, temporary / "out"); }),
            "OBJECT_STORE_UNSAFE");
  EXPECT_EQ(codeThrownBy([&] { store.restore(stored.contentHash, temporary / "out"); }),
            "OBJECT_STORE_UNSAFE");
  EXPECT_FALSE(fs::exists(temporary / "out"));

  // Even a link that stays inside the store root is refused.
  fs::remove(dataRoot / "objects");
  fs::create_directories(dataRoot / "inside" / "sha256");
  fs::create_directory_symlink(dataRoot / "inside", dataRoot / "objects");
  EXPECT_EQ(codeThrownBy([&] { store.materializeData("x"); }), "OBJECT_STORE_UNSAFE");

  fs::remove(dataRoot / "objects");
  fs::create_directories(dataRoot / "objects");
  fs::create_directory_symlink(dataRoot / "inside" / "sha256", dataRoot / "objects" / "sha256");
  EXPECT_EQ(codeThrownBy([&] { store.materializeData("x"); }), "OBJECT_STORE_UNSAFE");

  const SkillObjectStore missing(temporary / "no-such-root");
  try {
    missing.materializeData("x");
    ADD_FAILURE() << "accepted a missing root";
  } catch (const SkillObjectStoreError& error) {
    EXPECT_EQ(error.kind(), SkillObjectStoreError::Case::unsafeRoot);
    EXPECT_EQ(std::string(error.what()), "对象存储根目录不安全：" + (temporary / "no-such-root").string());
  }
}

TEST_F(SkillObjectStoreTest, LoadManifestReportsMissingAndCorruptManifests) {
  EXPECT_EQ(codeThrownBy([&] { store.loadManifest(exampleHash); }), "OFFLINE_OBJECT_MISSING");
  writeFile(store.manifestURL(exampleHash), "{not json");
  EXPECT_EQ(codeThrownBy([&] { store.loadManifest(exampleHash); }), "OFFLINE_OBJECT_CORRUPT");
  writeFile(store.manifestURL(exampleHash),
            R"({"contentHash":")" + std::string(64, 'a') + R"(","files":[]})");
  EXPECT_EQ(codeThrownBy([&] { store.loadManifest(exampleHash); }), "OFFLINE_OBJECT_CORRUPT");
  writeFile(store.manifestURL(exampleHash), R"({"contentHash":")" + exampleHash + R"("})");
  EXPECT_EQ(codeThrownBy([&] { store.loadManifest(exampleHash); }), "OFFLINE_OBJECT_CORRUPT");
}

TEST_F(SkillObjectStoreTest, RestoreRebuildsExactlyTheListedFiles) {
  const ObjectMaterializationResult stored = store.materializeSkill(skill);
  const fs::path target = temporary / "target";
  writeFile(target / "old.md", "from before");
  ::chmod(store.objectURL(emptyDigest).c_str(), 0600);  // the stored bits do not matter

  store.restore(stored.contentHash, target);
  EXPECT_EQ(testing::namesIn(target), (std::vector<std::string>{"SKILL.md", "scripts"}));
  EXPECT_EQ(readFile(target / "SKILL.md"), "abc");
  EXPECT_EQ(fs::status(target / "SKILL.md").permissions() & fs::perms::mask, static_cast<fs::perms>(0644));
  EXPECT_EQ(fs::status(target / "scripts" / "run.sh").permissions() & fs::perms::mask,
            static_cast<fs::perms>(0755));

  store.restore(std::vector<SkillAssetFile>{}, target);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(testing::namesIn(target).empty());
}

TEST_F(SkillObjectStoreTest, RestoreRefusesPathsThatLeaveTheTarget) {
  store.materializeSkill(skill);
  const fs::path target = temporary / "target";
  const SkillAssetFile good{"first.md", abcDigest, false, 3};
  for (const std::string& path :
       std::vector<std::string>{"/etc/x", "../x", "a/../../x", "", std::string("a\0b", 3), "a/./../../x"}) {
    SCOPED_TRACE(path);
    writeFile(target / "old.md", "from before");
    EXPECT_EQ(codeThrownBy([&] {
                store.restore({good, {path, abcDigest, false, 3}}, target);
              }),
              "PATH_OUTSIDE_ROOT");
    EXPECT_EQ(testing::namesIn(target), std::vector<std::string>{"first.md"});
  }
  EXPECT_FALSE(fs::exists(temporary / "x"));
}

TEST_F(SkillObjectStoreTest, RestoreChecksStoredBytesAndManifestHash) {
  const ObjectMaterializationResult stored = store.materializeSkill(skill);
  const fs::path target = temporary / "target";
  writeFile(target / "keep.md", "untouched");

  // A manifest whose file list does not hash to its name is refused before the target is touched.
  SkillObjectManifest forged =
      SkillObjectManifest::make(stored.contentHash, {{"SKILL.md", abcDigest, true, 3}});
  writeFile(store.manifestURL(stored.contentHash), encodeManifestBytes(forged));
  EXPECT_EQ(codeThrownBy([&] { store.restore(stored.contentHash, target); }), "OFFLINE_OBJECT_CORRUPT");
  EXPECT_EQ(readFile(target / "keep.md"), "untouched");

  writeFile(store.objectURL(abcDigest), "tampered");
  EXPECT_EQ(codeThrownBy([&] { store.restore(stored.fileManifest, target); }), "OFFLINE_OBJECT_CORRUPT");
  fs::remove(store.objectURL(abcDigest));
  EXPECT_THROW(store.restore(stored.fileManifest, target), PlatformError);
}

TEST_F(SkillObjectStoreTest, VerifyFindsMissingAndCorruptObjectsAndCountsSharedOnesOnce) {
  const ObjectMaterializationResult stored = store.materializeSkill(skill);
  const std::string fragment = store.materializeData("rule text");
  const ProjectLockDocument lock =
      lockOf({stored.fileManifest, {stored.fileManifest[0]}}, {fragment, abcDigest});
  EXPECT_EQ(store.verify(lock), (ObjectStoreVerification{3, 3 + 0 + 9}));
  EXPECT_EQ(store.verify(ProjectLockDocument{}), (ObjectStoreVerification{0, 0}));

  writeFile(store.objectURL(fragment), "rule text, edited");
  try {
    store.verify(lock);
    ADD_FAILURE() << "accepted a corrupt object";
  } catch (const SkillObjectStoreError& error) {
    EXPECT_EQ(error.code(), "OFFLINE_OBJECT_CORRUPT");
    EXPECT_EQ(error.text(), fragment);
  }
  writeFile(store.objectURL(fragment), "rule text");
  fs::remove(store.objectURL(emptyDigest));
  try {
    store.verify(lock);
    ADD_FAILURE() << "accepted a missing object";
  } catch (const SkillObjectStoreError& error) {
    EXPECT_EQ(error.code(), "OFFLINE_OBJECT_MISSING");
    EXPECT_EQ(error.text(), emptyDigest);
    EXPECT_EQ(std::string(error.what()), "离线对象缺失：" + emptyDigest);
  }
}

// Bytes that differ from piece to piece, so that a piece out of place or repeated shows in the digest.
std::string patterned(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
  return bytes;
}

// Files of several streamed pieces are stored as they are, with the results a folder read whole into memory
// gives, and a stored file cut short or changed in a later piece is still found by every check that reads it.
TEST_F(SkillObjectStoreTest, LargeFilesAreStoredAndCheckedInPieces) {
  const std::string large = patterned((5u << 19) + 17, 1);  // two and a half pieces and a little
  writeFile(skill / "data" / "large.bin", large);
  writeFile(skill / "data" / "same.bin", large);  // one stored object
  writeFile(skill / "tool", patterned(1u << 20, 2), 0755);  // exactly one piece

  const ObjectMaterializationResult streamed = store.materializeSkill(skill);
  SkillObjectStore::Batch batch;
  fs::create_directories(temporary / "other");
  const SkillObjectStore inMemory(temporary / "other");
  const ObjectMaterializationResult collected =
      inMemory.materializeSkill(SkillAssetCopier::collect(skill, FileManager()), batch);
  inMemory.publish(batch);
  EXPECT_EQ(streamed, collected);
  EXPECT_EQ(streamed.objectsWritten, 5);  // SKILL.md, run.sh, large, tool, the manifest
  EXPECT_EQ(streamed.contentHash, SkillAssetCopier::analyze(skill, FileManager()).contentHash);
  const std::string digest = Sha256::hex(large);
  EXPECT_EQ(readFile(store.objectURL(digest)), large);
  EXPECT_TRUE(store.containsIntactObject(digest));
  const ProjectLockDocument lock = lockOf({streamed.fileManifest}, {});
  EXPECT_EQ(store.verify(lock), (ObjectStoreVerification{4, static_cast<std::int64_t>(3 + large.size() + (1 << 20))}));

  const fs::path target = temporary / "target";
  store.restore(streamed.contentHash, target);
  EXPECT_EQ(readFile(target / "data" / "large.bin"), large);
  EXPECT_EQ(SkillAssetCopier::analyze(target, FileManager()).contentHash, streamed.contentHash);

  std::string changed = large;
  changed[(5u << 19) + 3] ^= 1;  // in the third piece
  for (const std::string& stored : {large.substr(0, 3u << 19), changed, large + "x"}) {
    SCOPED_TRACE(stored.size());
    writeFile(store.objectURL(digest), stored);
    EXPECT_EQ(codeThrownBy([&] { store.containsIntactObject(digest); }), "OFFLINE_OBJECT_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.verify(lock); }), "OFFLINE_OBJECT_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.materializeSkill(skill); }), "OFFLINE_OBJECT_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.restore(streamed.fileManifest, temporary / "again"); }),
              "OFFLINE_OBJECT_CORRUPT");
    EXPECT_FALSE(fs::exists(temporary / "again" / "data" / "large.bin")) << "a copy that failed its check is removed";
  }
}

TEST(ObjectStoreVerificationTest, JsonKeysAreRequired) {
  const Json json = ObjectStoreVerification{2, 40};
  EXPECT_EQ(json::writeCompactSorted(json), R"({"checkedBytes":40,"checkedObjects":2})");
  EXPECT_EQ(json.get<ObjectStoreVerification>(), (ObjectStoreVerification{2, 40}));
  EXPECT_THROW(json::parse(R"({"checkedObjects":2})").get<ObjectStoreVerification>(), JsonDecodeError);
}

// Whichever step of storing a blob fails, no temporary file is left beside the objects and no final object
// appears half-made.
TEST_F(SkillObjectStoreTest, FailedWritesLeaveNoTemporaryFiles) {
  auto counting = FaultInjector::counting();
  SkillObjectStore(dataRoot, FileManager(counting)).materializeSkill(skill);
  const std::uint64_t operations = counting->operationCount();
  ASSERT_GE(operations, 8u);
  for (std::uint64_t failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE(failing);
    fs::remove_all(dataRoot / "objects");
    const SkillObjectStore faulty(dataRoot, FileManager(FaultInjector::failingAt(failing)));
    EXPECT_THROW(faulty.materializeSkill(skill), PlatformError);
    for (const std::string& file : storedFiles()) {
      EXPECT_EQ(fs::path(file).filename().string().find(".tmp"), std::string::npos) << file;
    }
    // What was stored before the failure is complete, and a second run finishes the job.
    EXPECT_EQ(store.materializeSkill(skill).contentHash, exampleHash);
  }
}

// New objects are written and checked under temporary names and named only after all of them (and the
// manifest) were written and flushed, the manifest last. So a failure while writing leaves nothing stored, and a
// stored manifest always finds every object it lists.
TEST_F(SkillObjectStoreTest, ObjectsAreNamedAfterAllAreWrittenAndBeforeTheirManifest) {
  writeFile(skill / "notes.md", "more");
  auto counting = FaultInjector::counting();
  const ObjectMaterializationResult complete = SkillObjectStore(dataRoot, FileManager(counting)).materializeSkill(skill);
  std::vector<std::string> objects;
  for (const SkillAssetFile& file : complete.fileManifest) {
    objects.push_back(fs::relative(store.objectURL(file.sha256), dataRoot / "objects").string());
  }
  std::sort(objects.begin(), objects.end());
  const std::string manifest = fs::relative(store.manifestURL(complete.contentHash), dataRoot / "objects").string();
  // After the writes come one sync, a move per object, a second sync and the manifest's move.
  const std::uint64_t operations = counting->operationCount();
  const std::uint64_t lastBeforeNaming = operations - objects.size() - 2;

  for (std::uint64_t failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE(failing);
    fs::remove_all(dataRoot / "objects");
    EXPECT_THROW(SkillObjectStore(dataRoot, FileManager(FaultInjector::failingAt(failing))).materializeSkill(skill),
                 PlatformError);
    std::vector<std::string> stored = storedFiles();
    if (failing <= lastBeforeNaming) {
      EXPECT_TRUE(stored.empty());
    } else if (std::erase(stored, manifest) == 1) {
      EXPECT_EQ(stored, objects);
    }
  }
}

// A plan stores all its skills in one batch: nothing is stored until it is published, a skill with the same
// content as an earlier one adds nothing, and a batch given up leaves no temporary file behind.
TEST_F(SkillObjectStoreTest, ABatchStoresSeveralSkillsWhenPublishedAndNothingWhenDropped) {
  const fs::path twin = temporary / "twin";
  const fs::path other = temporary / "other";
  fs::copy(skill, twin, fs::copy_options::recursive);
  writeFile(other / "SKILL.md", "abc");  // shares one object with the first skill
  writeFile(other / "extra.md", "extra");

  {
    SkillObjectStore::Batch dropped;
    store.materializeSkill(skill, dropped);
    store.materializeSkill(other, dropped);
  }
  EXPECT_TRUE(storedFiles().empty());

  SkillObjectStore::Batch batch;
  const ObjectMaterializationResult first = store.materializeSkill(skill, batch);
  const ObjectMaterializationResult second = store.materializeSkill(twin, batch);
  const ObjectMaterializationResult third = store.materializeSkill(other, batch);
  EXPECT_EQ(first.objectsWritten, 3);
  EXPECT_EQ(second.objectsWritten, 0);
  EXPECT_EQ(third.objectsWritten, 2);  // "extra" and the manifest
  for (const std::string& file : storedFiles()) EXPECT_NE(file.find(".tmp"), std::string::npos) << file;
  EXPECT_THROW(store.loadManifest(first.contentHash), SkillObjectStoreError);

  store.publish(batch);
  EXPECT_EQ(storedFiles().size(), 5u);  // abc, empty, extra and two manifests
  EXPECT_EQ(store.loadManifest(first.contentHash).files, first.fileManifest);
  EXPECT_EQ(store.loadManifest(third.contentHash).files, third.fileManifest);
  for (const std::string& file : storedFiles()) EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
  store.publish(batch);  // nothing left to name
  EXPECT_EQ(store.materializeSkill(other).objectsWritten, 0);
}

}  // namespace
}  // namespace lumarc
