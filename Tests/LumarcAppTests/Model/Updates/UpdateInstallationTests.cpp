/*
 * Drives an update from its archive to the swapped program inside temporary folders: unpacking a
 * compressed tar, recording the installed names, swapping a build in and recovering at the next
 * start. The tests that call install() share one order: set up an Installed folder, construct an
 * UpdateInstallation, write the archive to its archivePath(), install, let the object go out of
 * scope, then look at what is left. The fault tests first count the file operations of one
 * undisturbed run, then repeat the run with a failure, a crash or someone else's write at each of
 * them.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/Updates/UpdateArchive.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallation.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/TestArchive.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using namespace std::string_literals;
using namespace Qt::Literals::StringLiterals;
using testing::TarItem;
using testing::TemporaryDirectory;
using testing::TreeSnapshot;

// The build used as the update throughout. It has no entries for bin or share/lumarc, so unpacking
// has to create the parent folders itself, and it carries no install record, so the installation
// has to write one.
const std::vector<TarItem> kBuild = {
    {"bin/lumarc", '0', "#!/bin/sh\necho next\n", 0755},
    {"share/lumarc/catalog.json", '0', "{}\n", 0644},
};

// Takes the FileManager from the caller: the fault tests pass the fixture's plain one, so writing
// the archive is neither counted nor made to fail.
void writeArchive(const FileManager& files, const Path& path, const std::vector<TarItem>& items) {
  files.writeNewFile(path, testing::gzip(testing::tarOf(items)), 0600);
}

// Turns the outcome of an action into a string that can be compared or collected in a set. Only
// UpdateError is caught; another exception type passes through and fails the test instead of
// passing for a refusal.
std::string reasonCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const UpdateError& error) {
    return error.code();
  }
  return "(nothing thrown)";
}

// The bytes go to disk as they stand, which lets a case hold a bare tar or no bytes at all.
struct ArchiveCase {
  const char* what;
  std::string archive;  // gzip bytes
};

// Takes its items by value, so the table can write them as a braced list in place.
std::string gzippedTar(std::vector<TarItem> items) {
  return testing::gzip(testing::tarOf(items));
}

TEST(UpdateArchive, RefusesWhatCouldLeaveTheFolderOrIsNeitherFileNorFolder) {
  std::string badChecksum = testing::tarOf(kBuild);
  badChecksum[0] = 'X';  // the name changes, the stored checksum does not
  // A valid archive, there to be cut in half below: its start reads well and the damage shows only
  // further in.
  const std::string whole = gzippedTar(kBuild);
  const std::vector<ArchiveCase> cases = {
      {"a parent step", gzippedTar({{"../escaped", '0', "x"}})},
      {"a parent step deeper in", gzippedTar({{"bin/../../escaped", '0', "x"}})},
      {"an absolute name", gzippedTar({{"/tmp/escaped", '0', "x"}})},
      {"an empty component", gzippedTar({{"bin//lumarc", '0', "x"}})},
      {"a symbolic link", gzippedTar({{"bin/lumarc", '2', "", 0777, "/bin/sh"}})},
      {"a hard link", gzippedTar({{"bin/lumarc", '1', "", 0755, "/bin/sh"}})},
      {"a device", gzippedTar({{"bin/device", '3'}})},
      {"a FIFO", gzippedTar({{"bin/fifo", '6'}})},
      {"a file twice", gzippedTar({{"bin/lumarc", '0', "a"}, {"bin/lumarc", '0', "b"}})},
      {"a folder where a file is", gzippedTar({{"bin", '0', "a"}, {"bin/lumarc", '0', "b"}})},
      {"a wrong header checksum", testing::gzip(badChecksum)},
      {"gzip data cut short", whole.substr(0, whole.size() / 2)},
      {"not gzip at all", testing::tarOf(kBuild)},
      {"nothing", ""},
  };
  for (const ArchiveCase& test : cases) {
    // A fresh folder for each case, so that a file escaping in one cannot be blamed on another.
    // The build goes two levels down, to work/build, which leaves room to see an escape inside the
    // temporary folder.
    const TemporaryDirectory folder;
    const FileManager files;
    files.createDirectory(folder / "work");
    files.writeNewFile(folder / "archive.tar.gz", test.archive, 0600);
    EXPECT_EQ(
        reasonCode([&] { unpackUpdateArchive(files, folder / "archive.tar.gz", folder / "work/build"); }),
        "UPDATE_ARCHIVE_INVALID")
        << test.what;
    // Both escaping names resolve to work/escaped: build/../escaped directly, and
    // build/bin/../../escaped by going up from bin and then from build. The folder above is
    // checked as well.
    EXPECT_FALSE(files.exists(folder / "escaped")) << test.what;
    EXPECT_FALSE(files.exists(folder / "work/escaped")) << test.what;
  }
}

// Like reasonCode, but with the detail added after a space, for tests where the refusal also has
// to name the right entry.
std::string refusalDetail(const std::function<void()>& action) {
  try {
    action();
  } catch (const UpdateError& error) {
    return error.code() + " " + error.detail();
  }
  return "(nothing thrown)";
}

// The install record holds one name per line: a name with a control character is refused, named (its
// control characters written out), however the archive spells it.
TEST(UpdateArchive, RefusesANameWithAControlCharacterNamingTheEntry) {
  // Covers the places a name can come from: the header itself, a pax path record and a GNU long
  // name entry. In the last two the header of the file holds a harmless short name, so checking
  // headers alone would miss the character. Each is shown as \x and two hex digits: a line feed,
  // 10, becomes \x0a. 0x7f counts as a control character too, while the NUL that ends the GNU name
  // is not part of it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {gzippedTar({{"bin/lumarc", '0', "x", 0755}, {"share/a\nb.txt", '0', "x"}}), "share/a\\x0ab.txt"},
      {gzippedTar({{"share/notes.txt\r", '0', "x"}}), "share/notes.txt\\x0d"},
      {gzippedTar({{"share/tab\there", '5'}}), "share/tab\\x09here"},
      {gzippedTar({{"PaxHeader/c", 'x', testing::paxRecord("path", "share/c\nd.txt")}, {"share/c", '0', "x"}}),
       "share/c\\x0ad.txt"},
      {gzippedTar({{"././@LongLink", 'L', "share/long\x7fname.txt"s + '\0'}, {"share/long", '0', "x"}}),
       "share/long\\x7fname.txt"},
  };
  for (const auto& [archive, shown] : cases) {
    const TemporaryDirectory folder;
    const FileManager files;
    files.writeNewFile(folder / "archive.tar.gz", archive, 0600);
    EXPECT_EQ(refusalDetail([&] { unpackUpdateArchive(files, folder / "archive.tar.gz", folder / "build"); }),
              "UPDATE_ARCHIVE_INVALID an entry name holds a control character: " + shown);
  }
}

// A small file system of its own (tmpfs), unmounted at the end; none where this process may not mount.
class SmallFileSystem {
 public:
  // A failed mount is remembered, not thrown, so the test can skip itself where the process lacks
  // the right to mount.
  SmallFileSystem(const Path& at, std::uint64_t bytes) : at_(at) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree at once, even if something in it is still open; a
    // plain unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same path a second time.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const noexcept { return mounted_; }

 private:
  Path at_;
  bool mounted_ = false;
};

// A bomb: 300 MiB of zeros in a few hundred KB (a gzip member per file, as they may follow one another),
// unpacked onto a 200 MiB file system. It stops while the file system still has its reserve (64 MiB) free.
TEST(UpdateArchive, ABombOnASmallFileSystemStopsBeforeTheReserveIsTaken) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const TemporaryDirectory folder;
  const FileManager files;
  files.createDirectory(folder / "small");
  // Declared after the temporary folder and so destroyed before it: the file system is unmounted
  // by the time the folder beneath it is removed.
  const SmallFileSystem small(folder / "small", 200 * kMiB);
  if (!small.mounted()) GTEST_SKIP() << "this process cannot mount a small file system";
  std::string bomb;
  // 75 files of 4 MiB make the 300 MiB. With 64 of the 200 MiB held back, 136 MiB are left to
  // fill, room for at most 34 of these files.
  for (int index = 0; index < 75; ++index) {
    const std::string tar = testing::tarOf({{"share/zeros-" + std::to_string(index), '0', std::string(4 * kMiB, '\0')}});
    // Two zero blocks of 512 bytes end a tar. Left in after the first file they would end the
    // archive there, so each piece loses its last 1024 bytes and one pair follows after the loop.
    bomb += testing::gzip(std::string_view(tar).substr(0, tar.size() - 1024));  // without the end blocks
  }
  bomb += testing::gzip(std::string(1024, '\0'));
  files.writeNewFile(folder / "bomb.tar.gz", bomb, 0600);
  // Shows that the archive is small on disk, so its size gives no hint of what it unpacks to.
  ASSERT_LT(bomb.size(), 2 * kMiB);

  EXPECT_EQ(reasonCode([&] { unpackUpdateArchive(files, folder / "bomb.tar.gz", folder / "small/build"); }),
            "UPDATE_NOT_ENOUGH_ROOM");
  EXPECT_GE(diskSpaceAt(folder / "small").available, 64 * kMiB);
}

// Whatever the record lists, it reads back as it was written: a name no line can hold is refused, except in
// the helper folder, whose content the record need not list.
TEST(UpdateInstallationManifest, TheRecordReadsBackExactlyWhatItWrote) {
  const TemporaryDirectory folder;
  const FileManager files;
  // No record exists yet, and share/lumarc does not either; write has to create the folder it puts
  // the record into.
  files.createDirectories(folder / "bin");
  files.writeNewFile(folder / "bin/lumarc", "program", 0755);
  files.createDirectories(folder / "libexec/lumarc");
  // The line feed in this name would split it over two lines of the record. It is tolerated
  // because the helper folder is listed by its own name without its content.
  files.writeNewFile(folder / "libexec/lumarc/companion\nnotes", "packager's", 0644);
  UpdateInstallationManifest::write(files, folder.path());
  // The record lists folders as well as files, in sorted order, and includes itself.
  EXPECT_EQ(files.readFile(folder / UpdateInstallationManifest::manifestPath),
            "bin\nbin/lumarc\nlibexec\nlibexec/lumarc\nshare\nshare/lumarc\nshare/lumarc/install-manifest.txt\n");
  // The helper folder's file is missing from the record and still does not count as foreign.
  EXPECT_EQ(UpdateInstallationManifest::firstForeignEntry(files, folder.path()), std::nullopt);

  // The same kind of name outside the helper folder has to be listed, and so makes write refuse.
  files.writeNewFile(folder / "bin/notes\r", "someone's", 0644);
  const std::string before = files.readFile(folder / UpdateInstallationManifest::manifestPath);
  EXPECT_EQ(reasonCode([&] { UpdateInstallationManifest::write(files, folder.path()); }), "UPDATE_ARCHIVE_INVALID");
  // A refused write leaves the earlier record byte for byte as it was, so the names have to be
  // checked before the file is replaced.
  EXPECT_EQ(files.readFile(folder / UpdateInstallationManifest::manifestPath), before);
}

// Modes from the archive are reduced to two: 0755 for folders and executable files, 0644 for other
// files. So 04775 loses its setuid bit and group write and becomes 0755, 0666 becomes 0644, and
// the sticky 01777 becomes 0755. The leading "./" disappears from the names, and share, which has
// no entry of its own, is created with the same folder mode.
TEST(UpdateArchive, UnpacksFilesAndFoldersWithPlainModes) {
  const TemporaryDirectory folder;
  const FileManager files;
  writeArchive(files, folder / "archive.tar.gz",
               {{"./", '5', "", 0755},
                {"./bin/", '5', "", 0777},
                {"./bin/lumarc", '0', "program", 04775},
                {"share/lumarc/notes.txt", '0', "notes", 0666},
                {"share/lumarc/empty/", '5', "", 01777}});
  unpackUpdateArchive(files, folder / "archive.tar.gz", folder / "build");
  const std::map<std::string, TreeSnapshot::Entry> expected = {
      {".", {'d', 0755, ""}},
      {"bin", {'d', 0755, ""}},
      {"bin/lumarc", {'f', 0755, "program"}},
      {"share", {'d', 0755, ""}},
      {"share/lumarc", {'d', 0755, ""}},
      {"share/lumarc/notes.txt", {'f', 0644, "notes"}},
      {"share/lumarc/empty", {'d', 0755, ""}},
  };
  EXPECT_EQ(TreeSnapshot::of(folder / "build").entries(), expected);
}

TEST(UpdateArchive, ReadsTheLongNamesGnuTarWrites) {
  const Path tar = "/usr/bin/tar";
  const FileManager files;
  if (!files.exists(tar)) GTEST_SKIP() << "no tar program here";
  const TemporaryDirectory folder;
  // 289 bytes in all, with a last component of 155. The name field of a tar header holds 100
  // bytes, so both formats have to store this name outside it: GNU in an entry of its own, pax in
  // an extended header.
  const std::string longName =
      "share/lumarc/" + std::string(120, 'n') + "/" + std::string(150, 'f') + ".json";
  files.createDirectories((folder / "tree" / longName).parent_path());
  files.writeNewFile(folder / "tree" / longName, "long", 0644);
  files.createDirectories(folder / "tree/bin");
  files.writeNewFile(folder / "tree/bin/lumarc", "program", 0755);
  for (const char* format : {"--format=gnu", "--format=pax"}) {
    // The second format has to start without the first one's archive and build, or the comparison
    // could be looking at the earlier result.
    files.removeIfPresent(folder / "archive.tar.gz");
    files.removeIfPresent(folder / "build");
    ProcessRequest request;
    request.program = tar;
    request.arguments = {
        format, "-czf", (folder / "archive.tar.gz").string(), "-C", (folder / "tree").string(), "."};
    const ProcessResult made = Process::run(request);
    ASSERT_TRUE(made.succeeded()) << made.standardError;
    unpackUpdateArchive(files, folder / "archive.tar.gz", folder / "build");
    // Compares whole trees, so a name that was cut short shows up as well as wrong content or a
    // wrong mode.
    EXPECT_EQ(TreeSnapshot::of(folder / "build"), TreeSnapshot::of(folder / "tree")) << format;
  }
}

// An installed program and the archive of its next build, side by side in a temporary folder. The program
// lists what it installed, as `cmake --install` does; `extra` entries come later, from elsewhere.
struct Installed {
  // Holds the install folder and, beside it, whatever an update creates; both disappear with the
  // fixture.
  TemporaryDirectory root;
  FileManager files;

  // The folder's name matters: the hidden names an update uses beside it are built from it, as in
  // .Lumarc.kept- and .Lumarc.previous-.
  Path installFolder() const { return root / "Lumarc"; }

  explicit Installed(std::vector<std::pair<std::string, std::string>> extra = {}) {
    files.createDirectories(installFolder() / "bin");
    files.createDirectories(installFolder() / "share/lumarc");
    files.writeNewFile(installFolder() / "bin/lumarc", "#!/bin/sh\necho old\n", 0755);
    files.writeNewFile(installFolder() / "share/lumarc/catalog.json", "old\n", 0644);
    // Lists files only, whereas the record an update writes lists folders too. Both forms have to
    // be understood when the folder's entries are checked.
    files.writeNewFile(installFolder() / UpdateInstallationManifest::manifestPath,
                       "bin/lumarc\nshare/lumarc/catalog.json\nshare/lumarc/install-manifest.txt\n", 0644);
    // Extras are not added to the record, so they count as foreign unless they lie in the helper
    // folder or the test rewrites the record.
    for (const auto& [name, content] : extra) {
      files.createDirectories((installFolder() / name).parent_path());
      files.writeNewFile(installFolder() / name, content, 0644);
    }
    // Differs from the 0755 that unpacking gives a folder, so a test can tell whether the swap
    // carried the old permissions over.
    files.setPermissions(installFolder(), 0750);
  }

  // Names everything beside the install folder, the working folder included. Call it after the
  // UpdateInstallation has gone out of scope, or its working folder is reported as a leftover.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names = files.listNames(root.path());
    std::erase(names, "Lumarc");
    return names;
  }
  std::string program() const { return files.readFile(installFolder() / "bin/lumarc"); }
};

// These two must stay equal to the program text in the Installed constructor and in kBuild; the
// tests compare with them to tell which build is in place.
const std::string kOldProgram = "#!/bin/sh\necho old\n";
const std::string kNextProgram = "#!/bin/sh\necho next\n";

TEST(UpdateInstallation, SwapsTheNewBuildInKeepingTheFoldersPermissionsAndRecordsWhatItInstalled) {
  // The extra file is entered in the record below, which makes it the program's own: it may vanish
  // with the swap instead of causing a refusal.
  const Installed installed({{"share/lumarc/dropped.txt"s, "no longer shipped"s}});
  // A file the running build installed and the new one no longer ships may go.
  installed.files.writeAtomically(
      installed.installFolder() / UpdateInstallationManifest::manifestPath,
      "bin/lumarc\nshare/lumarc/catalog.json\nshare/lumarc/dropped.txt\nshare/lumarc/install-manifest.txt\n");
  Path program;
  {
    // The inner block ends the installation's life before the checks below, so that its working
    // folder is already gone when leftovers() is read.
    UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
    EXPECT_EQ(installed.files.lstatInfo(installation.workingFolder()).permissions, 0700u);
    // Being a direct neighbour of the install folder matters for moving folders by rename, which
    // cannot cross file systems.
    EXPECT_EQ(installation.workingFolder().parent_path(), installed.root.path());
    writeArchive(installed.files, installation.archivePath(), kBuild);
    program = installation.install();
  }
  EXPECT_EQ(program, installed.installFolder() / "bin/lumarc");
  const TreeSnapshot after = TreeSnapshot::of(installed.installFolder());
  const auto& entries = after.entries();
  // The mode of the old install folder, not the 0755 of the unpacked build.
  EXPECT_EQ(entries.at(".").mode, 0750u);
  EXPECT_EQ(entries.at("bin/lumarc").content, kNextProgram);
  EXPECT_EQ(entries.at("share/lumarc/catalog.json").content, "{}\n");
  EXPECT_FALSE(entries.contains("share/lumarc/dropped.txt"));
  // The archive held no record, so this one was written by the installation, from the new build
  // alone: dropped.txt is no longer in it.
  EXPECT_EQ(entries.at("share/lumarc/install-manifest.txt").content,
            "bin\nbin/lumarc\nshare\nshare/lumarc\nshare/lumarc/catalog.json\nshare/lumarc/install-manifest.txt\n");
  EXPECT_TRUE(installed.leftovers().empty());
}

struct LocationCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> extra;
  std::string named;  // the entry the refusal names
};

TEST(UpdateInstallation, LeavesAFolderSharedWithOtherProgramsAloneAndNamesWhatIsNotItsOwn) {
  const std::vector<LocationCase> cases = {
      {"a folder of its own at the top", {{"lib/libother.so", "x"}}, "lib"},
      {"a file at the top", {{"README", "x"}}, "README"},
      {"another program beside it", {{"bin/other-tool", "x"}}, "bin/other-tool"},
      {"another program's resources", {{"share/other/data", "x"}}, "share/other"},
      {"another program's desktop entry, three levels down",
       {{"share/applications/other-app.desktop", "[Desktop Entry]"}},
       "share/applications"},
      {"a file the user keeps among the program's resources", {{"share/lumarc/notes/mine.txt", "x"}},
       "share/lumarc/notes"},
  };
  for (const LocationCase& test : cases) {
    const Installed installed(test.extra);
    // Taken before the installation is constructed, so the comparison at the end also covers
    // anything the constructor might do to the folder.
    const TreeSnapshot before = TreeSnapshot::of(installed.installFolder());
    {
      UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
      writeArchive(installed.files, installation.archivePath(), kBuild);
      try {
        installation.install();
        // Reports the failure without leaving the loop, so the remaining cases still run.
        ADD_FAILURE() << test.what << ": installed";
      } catch (const UpdateError& error) {
        EXPECT_EQ(error.code(), "UPDATE_LOCATION_UNSUPPORTED") << test.what;
        const LocalizedText text = error.text();
        ASSERT_EQ(text.arguments().size(), 1u) << test.what;
        // Compares the whole sentence the user reads; its single argument is the full path of the
        // entry.
        EXPECT_EQ(L10n::tr(text, AppLanguage::chinese),
                  QString::fromStdString((installed.installFolder() / test.named).string()) +
                      u" 不是鸾匣安装的，更新会把它从安装文件夹中删除，所以没有更新。"
                      u"请把鸾匣安装到只属于它的文件夹，例如 ~/.local/opt/lumarc。"_s)
            << test.what;
      }
    }
    EXPECT_EQ(TreeSnapshot::of(installed.installFolder()), before) << test.what;
    EXPECT_TRUE(installed.leftovers().empty()) << test.what;
  }
}

// A build that ships its own desktop entry, installed into a folder where another program keeps its own: the
// two levels the folders share say nothing about the third.
TEST(UpdateInstallation, AnotherProgramsDesktopEntryBesideOursIsNeverSwappedAway) {
  // Neither file is in the fixture's record; the rewritten record below takes in lumarc.desktop
  // alone and leaves other-app.desktop foreign.
  const Installed installed({{"share/applications/lumarc.desktop"s, "[Desktop Entry]\nName=Lumarc\n"s},
                             {"share/applications/other-app.desktop"s, "[Desktop Entry]\nName=Other\n"s}});
  installed.files.writeAtomically(installed.installFolder() / UpdateInstallationManifest::manifestPath,
                                  "bin/lumarc\nshare/applications/lumarc.desktop\nshare/lumarc/catalog.json\n"
                                  "share/lumarc/install-manifest.txt\n");
  // The new build ships share/applications as well, so the folder exists on both sides. Comparing
  // folder names would find nothing wrong; only a look at the files inside shows the foreign one.
  std::vector<TarItem> build = kBuild;
  build.push_back({"share/applications/lumarc.desktop", '0', "[Desktop Entry]\nName=Lumarc 2\n", 0644});
  const TreeSnapshot before = TreeSnapshot::of(installed.installFolder());
  {
    UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), build);
    try {
      installation.install();
      ADD_FAILURE() << "installed";
    } catch (const UpdateError& error) {
      EXPECT_EQ(error.code(), "UPDATE_LOCATION_UNSUPPORTED");
      // Here the file is named, not share/applications as in the table above, because the folder
      // now holds an entry of the program's own.
      EXPECT_EQ(error.detail(), (installed.installFolder() / "share/applications/other-app.desktop").string());
    }
  }
  EXPECT_EQ(TreeSnapshot::of(installed.installFolder()), before);
  EXPECT_TRUE(installed.leftovers().empty());
}

// Without the record nothing tells the program's files from other people's, so even a folder that
// holds just the program is refused, under a code of its own.
TEST(UpdateInstallation, AProgramWithoutARecordOfWhatItInstalledIsNotSwappedAway) {
  const Installed installed;
  installed.files.removeFile(installed.installFolder() / UpdateInstallationManifest::manifestPath);
  const TreeSnapshot before = TreeSnapshot::of(installed.installFolder());
  {
    UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), kBuild);
    EXPECT_EQ(reasonCode([&] { installation.install(); }), "UPDATE_INSTALL_RECORD_MISSING");
  }
  EXPECT_EQ(TreeSnapshot::of(installed.installFolder()), before);
}

// The companion is neither in the old record nor in the new build, yet it causes no refusal and is
// carried over. The helper folder is the one place where unlisted files are treated this way.
TEST(UpdateInstallation, WhatAPackagerPutsIntoTheHelperFolderBelongsToTheProgram) {
  const Installed installed({{"libexec/lumarc/lumarc"s, "companion"s}});
  {
    UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), kBuild);
    installation.install();
  }
  EXPECT_EQ(installed.program(), kNextProgram);
  EXPECT_EQ(installed.files.readFile(installed.installFolder() / "libexec/lumarc/lumarc"), "companion")
      << "the companion a packager placed stays after the update";
}

// Someone writes into the install folder while the update runs (a file of the user's, a companion a packager
// adds), before each of the installation's writes in turn. Whether the update then refuses the folder or goes
// through, the file is still in the install folder afterwards, and nothing else is left beside it.
TEST(UpdateInstallation, WhatIsWrittenIntoTheInstallFolderDuringTheUpdateIsNeverRemoved) {
  // Counts the operations of one undisturbed installation, which gives the range of moments to
  // try. The count is read while the installation still exists, so the removal of its working
  // folder is not included.
  const auto writesOf = [](const std::vector<TarItem>& build) {
    const Installed installed;
    const auto counting = FaultInjector::counting();
    UpdateInstallation installation(FileManager(counting), installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), build);
    installation.install();
    return counting->operationCount();
  };
  // Ships a docs folder the installed program does not have, so a docs folder that turns up
  // meanwhile belongs to the user although its name is in the new build.
  std::vector<TarItem> withDocs = kBuild;
  withDocs.push_back({"docs/guide.txt", '0', "guide\n", 0644});
  const struct {
    const char* what;
    std::string path;
    bool refusedBeforeTheSwap;  // the folder is then no longer the program's alone
    std::vector<TarItem> build;
  } cases[] = {
      {"a file of the user's", "share/lumarc/notes/mine.txt", true, kBuild},
      {"a companion a packager adds", "libexec/lumarc/lumarc", false, kBuild},
      {"a folder of the user's that the new build also ships", "docs/mine.txt", true, withDocs},
  };
  for (const auto& c : cases) {
    const std::uint64_t writes = writesOf(c.build);
    std::set<std::string> outcomes;
    for (std::uint64_t moment = 1; moment <= writes; ++moment) {
      SCOPED_TRACE(std::string(c.what) + ", before write " + std::to_string(moment));
      const Installed installed;
      // Writes without an injector, so that the intruding write is not itself counted among the
      // moments. It and the fixture are declared before the injector because the callback refers
      // to both.
      const FileManager other;
      const auto faults = FaultInjector::actingAt(moment, [&](std::string_view, const Path&) {
        other.createDirectories((installed.installFolder() / c.path).parent_path());
        other.writeNewFile(installed.installFolder() / c.path, "written meanwhile", 0644);
      });
      // The installation is created inside the action: an error from its constructor counts as an
      // outcome too, and its working folder is gone before the leftovers are read.
      const std::string outcome = reasonCode([&] {
        UpdateInstallation installation(FileManager(faults), installed.installFolder(), "bin/lumarc");
        writeArchive(installed.files, installation.archivePath(), c.build);
        installation.install();
      });
      outcomes.insert(outcome);
      // A file in the helper folder must not stop an update at any moment. For the other cases
      // both outcomes are allowed here and checked together after the loop.
      if (!c.refusedBeforeTheSwap) {
        EXPECT_EQ(outcome, "(nothing thrown)");
      }
      const std::vector<std::string> leftovers = installed.leftovers();
      // Empty after a refusal, with the file in the untouched folder, and after an update that
      // could put the file into the new build. Either way it is found at its usual path.
      if (leftovers.empty()) {
        EXPECT_EQ(installed.files.readFile(installed.installFolder() / c.path), "written meanwhile");
      } else {
        // Where it could not go back beside the new build, the old program's folder is kept whole.
        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_TRUE(leftovers[0].starts_with(".Lumarc.kept-")) << leftovers[0];
        EXPECT_EQ(installed.files.readFile(installed.root / leftovers[0] / c.path), "written meanwhile");
      }
    }
    // Both outcomes have to occur over all moments: a write early enough is noticed and refused, a
    // later one comes after the last check. If one were missing, the loop would have tested one
    // side only.
    if (c.refusedBeforeTheSwap) {
      EXPECT_EQ(outcomes, (std::set<std::string>{"UPDATE_LOCATION_UNSUPPORTED", "(nothing thrown)"})) << c.what;
    }
  }
}

// Here a write reports an error and the program lives on, so the installation can undo its work
// itself. The crash test further down covers the case where the clean-up is left to the next
// start.
TEST(UpdateInstallation, AnyFailingWriteLeavesTheProgramAsItWasAndNothingBesideIt) {
  // Count the writes of one whole installation, then fail each of them in turn.
  std::uint64_t writes = 0;
  {
    const Installed installed;
    const auto counting = FaultInjector::counting();
    const FileManager files(counting);
    UpdateInstallation installation(files, installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), kBuild);
    installation.install();
    writes = counting->operationCount();  // the working folder's removal afterwards is not among them
  }
  // Guards against a count so low that the loop below would prove little or nothing.
  ASSERT_GT(writes, 5u);
  for (std::uint64_t failing = 1; failing <= writes; ++failing) {
    const Installed installed;
    const TreeSnapshot before = TreeSnapshot::of(installed.installFolder());
    {
      const FileManager files(FaultInjector::failingAt(failing));
      try {
        // Inside the try because the constructor already sets up the working folder and can be
        // what fails. A constructor that throws gets no destructor call, so it has to clear away
        // on its own what it made.
        UpdateInstallation installation(files, installed.installFolder(), "bin/lumarc");
        writeArchive(installed.files, installation.archivePath(), kBuild);
        installation.install();
        ADD_FAILURE() << "write " << failing << " failed and the installation went on";
      } catch (const UpdateError& error) {
        EXPECT_EQ(error.code(), "UPDATE_INSTALL_FAILED") << "write " << failing;
      }
    }
    // Checked after the block, once the installation is gone, so that whatever its destructor does
    // is part of the result.
    EXPECT_EQ(TreeSnapshot::of(installed.installFolder()), before) << "write " << failing;
    EXPECT_TRUE(installed.leftovers().empty()) << "write " << failing;
  }
}

// What a packager put into the helper folder (a companion's registration and a file of its own) and two
// new builds: one that ships a helper folder without either, one that ships the registration with other
// content.
const std::vector<std::pair<std::string, std::string>> kHelperEntries = {
    {"libexec/lumarc/reg.json", "registered\n"}, {"libexec/lumarc/extra.txt", "extra\n"}};

// Appends helper folder entries to a copy of kBuild, so the program and its catalog stay the same
// in every case and only the helper folder differs.
std::vector<TarItem> buildWith(const std::vector<TarItem>& helper) {
  std::vector<TarItem> items = kBuild;
  items.insert(items.end(), helper.begin(), helper.end());
  return items;
}

// The process dies at each write of an installation in turn (before the swap, at it, after it while the old
// program's helper entries go back and the old program is removed): the install folder holds a whole
// program, the old one or the new one, and the next start loses nothing of the old one's helper folder and
// leaves nothing else beside it, but a copy kept whole where the two builds differ, which the user hears of
// once and which the start after that removes.
TEST(UpdateInstallation, ACrashAtAnyPointLeavesAWholeProgramAndTheNextStartCleansUp) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> extra;  // in the installed program
    std::vector<TarItem> build;
    std::map<std::string, std::string> withNext;  // the install folder's files once the new build is in
    std::map<std::string, std::string> kept;      // what the kept copy holds; none kept when empty
  } cases[] = {
      {"the program alone", {}, kBuild, {}, {}},
      {"a helper folder whose entries the new build lacks",
       kHelperEntries,
       buildWith({{"libexec/lumarc/lumarc", '0', "companion\n", 0755}}),
       {{"libexec/lumarc/reg.json", "registered\n"},
        {"libexec/lumarc/extra.txt", "extra\n"},
        {"libexec/lumarc/lumarc", "companion\n"}},
       {}},
      {"a helper entry the new build holds otherwise",
       kHelperEntries,
       buildWith({{"libexec/lumarc/reg.json", '0', "shipped\n", 0644}}),
       {{"libexec/lumarc/reg.json", "shipped\n"}, {"libexec/lumarc/extra.txt", "extra\n"}},
       {{"libexec/lumarc/reg.json", "registered\n"}}},
  };
  for (const auto& c : cases) {
    std::uint64_t writes = 0;
    {
      const Installed installed(c.extra);
      const auto counting = FaultInjector::counting();
      {
        // The inner block makes the destructor run before the count is read, so crashes while the
        // working folder is being removed are tried as well.
        UpdateInstallation installation(FileManager(counting), installed.installFolder(), "bin/lumarc");
        writeArchive(installed.files, installation.archivePath(), c.build);
        installation.install();
      }
      writes = counting->operationCount();  // the working folder's removal included
    }
    std::set<std::string> seen;
    // One step past the count on purpose: with, say, 20 operations, crash 21 never comes, and that
    // round checks a complete installation followed by a normal start.
    for (std::uint64_t crash = 1; crash <= writes + 1; ++crash) {
      SCOPED_TRACE(std::string(c.what) + ", crash at " + std::to_string(crash));
      const Installed installed(c.extra);
      const auto faults = FaultInjector::crashingAt(crash);
      // Only the simulated crash is expected here. An UpdateError would escape and fail the test,
      // since nothing in these cases should be refused.
      try {
        UpdateInstallation installation(FileManager(faults), installed.installFolder(), "bin/lumarc");
        writeArchive(installed.files, installation.archivePath(), c.build);
        installation.install();
      } catch (const SimulatedCrash&) {
      }
      const std::string program = installed.program();
      // Every crash point has to leave one of the two programs at its usual path, even before any
      // recovery has run.
      ASSERT_TRUE(program == kOldProgram || program == kNextProgram);
      const std::string catalog =
          installed.files.readFile(installed.installFolder() / "share/lumarc/catalog.json");
      // The catalog has to come from the same build as the program; a mixture would mean that
      // files were replaced one by one instead of the folder as a whole.
      EXPECT_EQ(catalog, program == kOldProgram ? "old\n" : "{}\n") << "a whole build";
      seen.insert(program);

      // Stands for the next start and uses a manager without faults. The returned path is the kept
      // copy the user should hear of, and is empty when there is none.
      const std::optional<Path> told =
          UpdateInstallation::recoverLeftovers(installed.files, installed.installFolder(), "bin/lumarc");
      // Recovery settles what lies around the program; it must not change which build is in place.
      EXPECT_EQ(installed.program(), program);
      const bool next = program == kNextProgram;
      // Before the swap the helper folder is as the packager left it. Afterwards it is the union
      // of both builds, in which the new build's version wins: reg.json then reads "shipped" and
      // extra.txt is carried over.
      std::map<std::string, std::string> expected(c.extra.begin(), c.extra.end());
      if (next) expected = c.withNext;
      for (const auto& [path, content] : expected) {
        EXPECT_EQ(installed.files.readFile(installed.installFolder() / path), content) << path;
      }
      if (next && !c.kept.empty()) {
        ASSERT_TRUE(told.has_value()) << "the user hears of the kept copy";
        EXPECT_EQ(told->parent_path(), installed.root.path());
        // Right after an update the copy is called .Lumarc.kept-. Telling the user renames it to
        // .Lumarc.previous-, and by that name the following start knows it may remove it.
        EXPECT_TRUE(told->filename().string().starts_with(".Lumarc.previous-")) << *told;
        for (const auto& [path, content] : c.kept) {
          EXPECT_EQ(installed.files.readFile(*told / path), content) << path;
        }
        EXPECT_EQ(installed.leftovers(), std::vector<std::string>{told->filename().string()});
      } else {
        EXPECT_FALSE(told.has_value());
        EXPECT_TRUE(installed.leftovers().empty());
      }
      // Once told, the user finds the kept copy gone at the start after.
      EXPECT_FALSE(UpdateInstallation::recoverLeftovers(installed.files, installed.installFolder(), "bin/lumarc"));
      EXPECT_TRUE(installed.leftovers().empty());
      EXPECT_EQ(installed.program(), program);
    }
    // The crash points have to fall on both sides of the swap, or half of the checks above would
    // never have run.
    EXPECT_EQ(seen, (std::set<std::string>{kOldProgram, kNextProgram})) << c.what << ": crashes before and after the swap";
  }
}

// A later update that keeps the previous program whole removes what earlier updates kept, told of or not:
// beside the install folder there is never more than one kept copy.
TEST(UpdateInstallation, AnUpdateThatKeepsThePreviousProgramLeavesOnlyThatCopy) {
  // The helper entries are needed here: the new build ships a different reg.json, which is what
  // makes the update keep the previous program whole.
  const Installed installed(kHelperEntries);
  // The name of a copy nobody has been told of yet; the one below carries the prefix a copy gets
  // once it has been reported.
  const std::string untold = ".Lumarc.kept-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  const std::string told = ".Lumarc.previous-1b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  for (const std::string& earlier : {untold, told}) {
    installed.files.createDirectories(installed.root / earlier / "libexec/lumarc");
  }
  {
    UpdateInstallation installation(installed.files, installed.installFolder(), "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(),
                 buildWith({{"libexec/lumarc/reg.json", '0', "shipped\n", 0644}}));
    installation.install();
  }
  const std::vector<std::string> leftovers = installed.leftovers();
  ASSERT_EQ(leftovers.size(), 1u);
  // The suffix has to be a new one: finding the old name would mean that the earlier copy survived
  // and the one just made was lost.
  EXPECT_TRUE(leftovers[0].starts_with(".Lumarc.kept-") && leftovers[0] != untold) << leftovers[0];
  EXPECT_EQ(installed.files.readFile(installed.root / leftovers[0] / "libexec/lumarc/reg.json"), "registered\n");
  EXPECT_EQ(installed.program(), kNextProgram);
}

// Rebuilds the state of an update that stopped between moving the old program away and putting the
// new one in: no install folder, the old program under previous, and a build that has only an
// empty bin.
TEST(UpdateInstallation, AtStartTheProgramAnEarlierUpdaterMovedAsideIsPutBack) {
  const Installed installed;
  const Path working = installed.root / ".Lumarc.update-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  installed.files.createDirectory(working, 0700);
  installed.files.moveNoReplace(installed.installFolder(), working / "previous");
  installed.files.createDirectories(working / "build/bin");
  // Shares the prefix of a working folder but has no identifier after it, so recovery must leave
  // it alone. Matching by prefix alone would delete someone's folder.
  const Path unrelated = installed.root / ".Lumarc.update-notes";
  installed.files.createDirectory(unrelated);

  UpdateInstallation::recoverLeftovers(installed.files, installed.installFolder(), "bin/lumarc");
  EXPECT_EQ(installed.program(), kOldProgram);
  EXPECT_EQ(installed.leftovers(), std::vector<std::string>{".Lumarc.update-notes"});
}

// The working folder has a build but no previous program, and that build lacks bin/lumarc.
// Recovery can neither put it in place nor know that it is dispensable, so it leaves it where it
// is and creates no install folder.
TEST(UpdateInstallation, AtStartAWorkingFolderHoldingTheOnlyCopyOfAProgramIsKept) {
  const Installed installed;
  const Path working = installed.root / ".Lumarc.update-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  installed.files.createDirectories(working / "build/share");
  installed.files.removeItem(installed.installFolder());

  UpdateInstallation::recoverLeftovers(installed.files, installed.installFolder(), "bin/lumarc");
  EXPECT_FALSE(installed.files.exists(installed.installFolder()));
  EXPECT_TRUE(installed.files.exists(working / "build/share"));
}

TEST(UpdateInstallation, RefusesAnInstallFolderThatIsALink) {
  const Installed installed;
  // The link leads to a folder that would pass every other check, so the refusal can only come
  // from the link itself.
  installed.files.createSymlink(installed.installFolder(), installed.root / "Linked");
  {
    UpdateInstallation installation(installed.files, installed.root / "Linked", "bin/lumarc");
    writeArchive(installed.files, installation.archivePath(), kBuild);
    // The constructor accepts the link; it is install() that refuses.
    EXPECT_EQ(reasonCode([&] { installation.install(); }), "UPDATE_LOCATION_UNSUPPORTED");
  }
  // The link must still be a link, not replaced by a real folder, and the program it leads to must
  // be unchanged.
  EXPECT_EQ(installed.files.typeOf(installed.root / "Linked"), FileType::symlink);
  EXPECT_EQ(installed.program(), kOldProgram);
}

}  // namespace
}  // namespace lumarc
