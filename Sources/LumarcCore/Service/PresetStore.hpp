#pragma once

// The presets the user saved, kept in `<root>/presets.json` and shown over the built-in presets the caller
// passes in (the snapshot's). A saved preset is never deleted: saving it again replaces it with the next
// revision, and saving a built-in preset's identifier overrides the built-in one at its place in the list.
//
// presets.json is a top-level JSON array of PresetRecord objects in stored order, pretty-printed with sorted
// keys, "/" unescaped and no final line feed, replaced atomically. It holds only saved presets, each written
// with schema version 2, merge policy "explicit-selection" and status "local". Several records of one
// identifier are read as they stand (the last one overrides a built-in preset); the next save of that
// identifier leaves one.
//
// Merged list: the built-in presets in their order, each replaced in place by the stored record of its
// identifier, then every stored preset of an identifier no built-in preset has, in stored order.
//
// Names clash when their trimmed forms match caselessly (text::caseFolded: full Unicode case folding,
// canonically equivalent forms alike, the same for every locale). Built-in presets take part, so a saved
// preset cannot take a built-in preset's name.
//
// Locking: save() holds the data-root lock (DataRootLock, not re-entrant) from its read to its write; never
// call it while holding that lock. list() takes no lock: the file is only ever replaced whole.
//
// Errors (PresetStoreError, both with code "PRESET_INVALID"):
//   invalid(message)  a validation message below, or "已有同名预设，请换一个名称。"; nothing read or written
//   corrupt()         "本机预设文件无法读取，请检查文件后重试。": presets.json exists but
//                     cannot be read or is not an array of presets; save() then writes nothing, so the file
//                     stays byte for byte
// Creating the folder or writing the file fails with PlatformError (JsonEncodeError for text that is not
// valid UTF-8), the previous file staying whole. A missing file is no error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class PresetStoreError : public LumarcCodedError {
 public:
  enum class Case { invalid, corrupt };

  static PresetStoreError invalid(std::string message);
  static PresetStoreError corrupt();

  Case kind() const noexcept { return kind_; }

  bool operator==(const PresetStoreError& other) const noexcept {
    return kind_ == other.kind_ && message() == other.message();
  }

 private:
  PresetStoreError(Case kind, std::string message);
  Case kind_;
};

class PresetStore {
 public:
  static constexpr std::string_view documentFileName = "presets.json";
  static constexpr std::size_t nameLimit = 80;  // user-perceived characters of the trimmed name

  // Touches nothing on disk.
  explicit PresetStore(Path rootURL, FileManager fileManager = FileManager());

  const Path& rootURL() const noexcept { return rootURL_; }
  Path documentURL() const { return rootURL_ / documentFileName; }

  // The stored presets alone, in file order; empty when there is no file.
  std::vector<PresetRecord> list() const;
  // The stored presets merged over `merging` (the built-in presets).
  std::vector<PresetRecord> list(const std::vector<PresetRecord>& merging) const;

  // Validates `preset`, stores it as the next revision of its identifier (1 for a new one, the built-in
  // preset's revision + 1 when it overrides one; the caller's revision is ignored) at the end of the stored
  // list, and returns the stored list merged over `initial`. What is stored: name and description trimmed,
  // skills and rule fragments sorted (text::less), plugins as given, MCP drafts normalised, schema version 2,
  // merge policy "explicit-selection", status "local"; the identifier exactly as given.
  std::vector<PresetRecord> save(const PresetRecord& preset, const std::vector<PresetRecord>& initial) const;

  // The first problem that keeps `preset` from being saved, as the user-facing message; none when it may be
  // saved. Reads no file. In order: empty name, name longer than nameLimit, no component, a component twice,
  // a plugin without a 64-digit hexadecimal manifest digest (any plugin, before the next rule), a Codex
  // plugin outside user scope, then per MCP draft its own first problem or a Codex draft at project scope.
  static std::optional<std::string> validationIssue(const PresetRecord& preset);

 private:
  // The stored list after saving `preset` over `stored`; throws `invalid` for a clashing name.
  static std::vector<PresetRecord> saving(const PresetRecord& preset, std::vector<PresetRecord> stored,
                                          const std::vector<PresetRecord>& initial);
  void write(const std::vector<PresetRecord>& stored) const;

  Path rootURL_;
  FileManager fileManager_;
};

}  // namespace lumarc
