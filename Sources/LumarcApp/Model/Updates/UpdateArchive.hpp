#pragma once

// Unpacks an update: a gzip-compressed tar archive (".tar.gz") whose entries are the content of the install
// folder ("bin/lumarc", "share/lumarc/…", optionally led by "./"). It is read by our own reader, so nothing
// outside the program takes part and nothing in the archive is ever run.
//
// Only regular files and folders are accepted. Every name must stay inside the destination: relative, made of
// plain components (no "", "." or ".."), at most 64 deep; anything else, or a name that comes twice, refuses
// the whole archive. Modes are reduced to 0755 for folders and for files with any execute bit, else 0644:
// no set-id or sticky bits, no group or world write. Folders an entry needs are made when the archive has
// not listed them first. Limits keep a damaged archive from filling the disk: 100,000 entries, 512 MiB per
// file, 4 GiB in all.
//
// Throws UpdateError: archiveInvalid for an archive that breaks a rule (the destination then holds part of
// it; the caller removes it), installFailed when writing fails. The destination must not exist; it is made
// with mode 0755. What was written is flushed to disk before the call returns.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

void unpackUpdateArchive(const FileManager& fileManager, const Path& archive, const Path& destination);

}  // namespace lumarc
