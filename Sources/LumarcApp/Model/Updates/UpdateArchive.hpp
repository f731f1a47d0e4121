#pragma once

// Unpacks an update: a gzip-compressed tar archive (".tar.gz") whose entries are the content of the install
// folder ("bin/lumarc", "share/lumarc/…", optionally led by "./"). It is read by our own reader, so nothing
// outside the program takes part and nothing in the archive is ever run.
//
// Only regular files and folders are accepted. Every name must stay inside the destination: relative, made of
// plain components (no "", "." or ".."), at most 64 deep, and free of control characters (the install record
// holds one name per line); anything else, or a name that comes twice, refuses the whole archive, naming the
// entry. Modes are reduced to 0755 for folders and for files with any execute bit, else 0644: no set-id or
// sticky bits, no group or world write. Folders an entry needs are made when the archive has not listed them
// first. Limits keep a damaged archive from filling the disk: 100,000 entries, 512 MiB per file, 4 GiB in
// all, and before each file is written the disk must hold it and keep its reserve free (UpdateDiskSpace).
//
// Memory does not grow with the archive: it is inflated from the file and each file is written a piece at a
// time as its bytes arrive; a size a header declares is never allocated.
//
// Throws UpdateError: archiveInvalid for an archive that breaks a rule (the destination then holds part of
// it; the caller removes it), notEnoughRoom when the disk cannot hold it (saying how much room the whole
// update needs, the downloaded archive counted, against what is free besides that archive), installFailed
// when writing fails. The destination must not exist; it is made with mode 0755. What was written is flushed
// to disk before the call returns.

#include "LumarcApp/Model/Updates/UpdateDiskSpace.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

void unpackUpdateArchive(const FileManager& fileManager, const Path& archive, const Path& destination,
                         const DiskSpaceQuery& diskSpace = diskSpaceAt);

}  // namespace lumarc
