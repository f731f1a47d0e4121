#pragma once

// Many new entries written inside one folder through a descriptor of it, by paths relative to it: the kernel
// walks only the relative part per file instead of the whole path, and no folder is opened and closed again
// for each file. Meant for the folders a run fills with thousands of small files (a staged copy, the object
// store).
//
// Each member is the FileManager operation of the same name applied to folder() / relative, with its
// guarantees and exact permission bits, and is one counted mutation of the FileManager's fault injector (the
// path it is told is the full one). The relative part must not begin with "/" and is walked as the kernel
// walks it: the writer is for folders this program made or checked itself.
//
// The permission bits are exact: a new file is created with them and only changed afterwards (fchmod) when the
// creation could have narrowed them, i.e. when the process's umask, read when the writer is made, takes any of
// them away, or when the folder has a default ACL (which takes the umask's place). Folders the writer makes
// inherit the folder's default ACL; an existing subfolder given a default ACL of its own is not looked at. A
// process that changes its umask while a writer is in use gets the bits of the umask read first; nothing in
// this program does.
//
// A writer may be used from several threads at once (different entries). Errors are PlatformError naming the
// full path.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class FolderWriter {
 public:
  // Opens the folder at `folder` (following links, as a path-based write there would).
  FolderWriter(FileManager fileManager, const Path& folder);

  const Path& folder() const noexcept { return folder_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }

  // FileManager::createDirectory (EEXIST when present).
  void createDirectory(std::string_view relative, mode_t permissions, Durability durability) const;
  // FileManager::writeNewFile (O_EXCL; the file is removed again when the write fails).
  void writeNewFile(std::string_view relative, std::string_view bytes, mode_t permissions,
                    Durability durability) const;
  // FileManager::writeNewFileFrom: the content written piece by piece as it is produced.
  void writeNewFileFrom(std::string_view relative, const ByteProducer& content, mode_t permissions,
                        Durability durability) const;
  // writeNewFileFrom, then the SHA-256 (hexadecimal) of the file's bytes read back in pieces from the disk's
  // cache through the descriptor that wrote them, to its end (not of what was produced), for a caller that
  // checks what was stored without holding it. The file stays when the read fails.
  std::string writeNewFileHashingBack(std::string_view relative, const ByteProducer& content, mode_t permissions,
                                      Durability durability) const;
  // FileManager::moveNoReplace between two entries inside the folder.
  void moveNoReplace(std::string_view from, std::string_view to, Durability durability) const;

 private:
  UniqueFd createFile(std::string_view relative, const ByteProducer& content, mode_t permissions, bool readable) const;
  void finishFile(UniqueFd& file, std::string_view relative, Durability durability) const;
  // fsync of the folder holding `relative`.
  void syncFolderOf(std::string_view relative, std::string_view operation) const;
  bool creationIsExact(mode_t permissions) const noexcept;
  Path full(std::string_view relative) const;

  FileManager fileManager_;
  Path folder_;
  UniqueFd fd_;
  mode_t creationMask_ = 0;
  bool defaultACL_ = false;
};

}  // namespace lumarc
