#pragma once

// Managed blocks: the only text the system owns inside Markdown rule files that users also edit by hand
// (AGENTS.md, CLAUDE.md, the hosts' user-level rule files). A block is the text between two marker lines:
//
//   <!-- lumarc:begin id=project-rules schema=1 -->
//   ...body...
//   <!-- lumarc:end id=project-rules -->
//
// Everything outside the markers belongs to the user and comes back byte for byte. These are pure text
// functions: callers pass the current content in (empty for a missing file) and put the result into a
// planned change. Lines are split at "\n" only, so a "\r" stays part of its line. A marker line is recognised
// after trimming white space and line breaks (indentation and a trailing "\r" are ignored); anything else,
// including marker-like text with other letter case or extra text on its line, is ordinary text - with one
// exception: a block that ends the file ends without a line break, so a line the user appends (`echo '- rule'
// >> AGENTS.md`) lands on its end marker's line. The end marker of the open block followed directly by other
// text is read as the end marker and, after it, a line of the user's text: the block is intact, the text
// stays byte for byte outside it, a write of the block puts a line break between them, and a removal of the
// block leaves the user's text.
//
// Outside the blocks the text is read as CommonMark reads it (MarkdownCodeScanner.hpp): marker lines in code
// - fenced, closed or not (an unclosed fence runs to the end of the text), or indented, in list items and
// block quotes too - and in the user's HTML blocks are the user's text: a file may document the format.
// Inside a block only its end marker counts. After a block whose begin marker the document itself holds the
// text is read afresh; after one inside a list item, the rest of the item is read as the item's.
//
// A block written into a file whose first line ends in "\r\n" takes that line end: its begin marker and every
// body line end in "\r" (a body line that ends in "\r" already gets a second), and the body is read back
// without that "\r" of each line. A block whose begin marker and body lines do not all end in "\r" is read
// as it stands.
//
// Before any edit the whole text is validated, every block and not only the one asked for, so a file with
// damaged markers is never edited further. All failures throw ManagedBlockError before a result exists,
// naming the line of the text where the damage was found and, where the caller gave one, the file.
//
// Never a text the reader cannot read back: every edit reads its result again, and when it does not hold
// exactly the intended blocks - the edited one where it was written, with its body, every other block as it
// was - the edit throws ManagedBlockReadBackError naming `file` (and the open code block to blame, if any)
// instead of returning it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"

namespace lumarc {

// The result of an edit.
struct ManagedBlockChange {
  std::string content;  // the new full text
  bool changed = false;  // the new text differs from the input
  bool wasInserted = false;  // a new block was appended rather than an existing one replaced or removed

  bool operator==(const ManagedBlockChange&) const = default;
};

class ManagedBlockError : public LumarcCodedError {
 public:
  enum class Case { duplicateBegin, duplicateEnd, endWithoutBegin, mismatchedEnd, nestedBegin, missingEnd,
                    nestedMarkerInBody };

  static ManagedBlockError duplicateBegin(std::string id);
  static ManagedBlockError duplicateEnd(std::string id);  // part of the type; no operation raises it
  static ManagedBlockError endWithoutBegin(std::string id);
  static ManagedBlockError mismatchedEnd(std::string expected, std::string actual);
  static ManagedBlockError nestedBegin(std::string id);
  static ManagedBlockError missingEnd(std::string id);
  static ManagedBlockError nestedMarkerInBody();

  Case kind() const noexcept { return kind_; }
  // The block id (for mismatchedEnd: the open block's id); empty for nestedMarkerInBody.
  const std::string& id() const noexcept { return id_; }
  // mismatchedEnd only: the id of the end marker that closed the open block.
  const std::string& actual() const noexcept { return actual_; }
  // Where the damage is: the line of the text (from 1; 0 where no line is to blame, as for a body holding a
  // marker) and the file as the caller named it (empty where none was given). The message names both.
  std::size_t line() const noexcept { return line_; }
  const std::string& file() const noexcept { return file_; }
  // The same damage at that line of that file.
  ManagedBlockError atLine(std::size_t line) const;
  ManagedBlockError inFile(std::string file) const;

  bool operator==(const ManagedBlockError& other) const noexcept {
    return kind_ == other.kind_ && id_ == other.id_ && actual_ == other.actual_ && line_ == other.line_ &&
           file_ == other.file_;
  }

 private:
  ManagedBlockError(Case kind, std::string id, std::string actual = {}, std::size_t line = 0,
                    std::string file = {});

  Case kind_;
  std::string id_;
  std::string actual_;
  std::size_t line_ = 0;
  std::string file_;
};

struct ManagedBlocks {
  // One validated block: its id and the indexes of its marker lines in the text's line list.
  struct BlockRange {
    std::string id;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const BlockRange&) const = default;
  };

  // "<!-- lumarc:begin id=<id> schema=<schema> -->" and "<!-- lumarc:end id=<id> -->", without a newline.
  static std::string beginMarker(std::string_view id, int schema);
  static std::string endMarker(std::string_view id);

  // The lines strictly between the markers of the first block `id`, joined with "\n" and not trimmed ("" for
  // an empty block); nothing when there is no such block. `schema` is not used.
  static std::optional<std::string> extract(std::string_view original, std::string_view id, int schema);

  // Replaces block `id` (its marker lines become canonical, with this schema; the block keeps the line end
  // of its begin marker, and an end marker that ended in "\r" keeps it, so a "\r\n" file keeps its line end
  // after the block) or appends a new block after a line break (the file's) when the text does not already
  // end with one. When the text leaves a fenced code block open at its end, a line closing it (its own fence)
  // comes first, so that the block is not read as code; one that leaves an HTML block of types 1-5 open (a
  // `<pre>`, a `<!--`) gets the line that ends it ("</pre>", "-->") first; when it ends inside an HTML block
  // that a blank line ends, an empty line comes first. A begin marker of `id` that such an open block hides is
  // refused (ManagedBlockReadBackError naming `file`, the open block's line and its fence or start). No newline follows the appended end marker. A body
  // that contains "lumarc:begin" or "lumarc:end" anywhere is refused (nestedMarkerInBody) before the text is
  // read. `file` is the name the read-back refusal gives.
  static ManagedBlockChange upsert(std::string_view original, std::string_view id, std::string_view body,
                                   int schema, std::string_view file = {});

  // Deletes block `id` with its markers. An absent block leaves the text unchanged, unless a code block or
  // HTML block left open above it hides its begin marker (refused as upsert refuses it). `schema` is not used.
  //
  // With the `separator` its append wrote before it (appendedSeparator), the removal takes away exactly what
  // the append added: the block's bytes, and the separator where it still stands right before the block (the
  // line break the user's text lacked, the fence, HTML end or empty line that closed the user's code or HTML
  // block);
  // a block that ends the text, or that only the text's final line break follows, takes that line break
  // along. Every other byte stays, so upsert then remove gives the user's text back. Where the text without
  // the fence would read otherwise (a later block read as code), the fence stays.
  //
  // Without it (a block an older record does not describe): the block's lines and at most one blank line next
  // to it (the one after, else the one before); at the end of the text the line break before it; a text that
  // is then blank becomes "". Where the text around the block would then read otherwise (a paragraph before
  // it taking in the indented code after it), an empty line takes the block's place instead.
  static ManagedBlockChange remove(std::string_view original, std::string_view id, int schema,
                                   std::string_view file = {},
                                   std::optional<std::string_view> separator = std::nullopt);

  // What upsert wrote between `original` and the block it appended to make `appended`: "", a line break, a
  // closing fence line, a line ending an HTML block or an empty line (or a line break and one of those); nothing
  // when `appended` is not such an append of `original`.
  static std::optional<std::string> appendedSeparator(std::string_view original, std::string_view appended);

  // Where block `id` lies in the text's bytes: from the start of its begin marker's line (indentation
  // included) to the end of its end marker's line, the line break after it (and its "\r") excluded; for an end
  // marker that the user's text follows on its line, to the end of the marker.
  struct Region {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
  };
  static std::optional<Region> region(std::string_view text, std::string_view id);

  // A rule fragment `name` whose text leaves a fenced code block or an HTML block of types 1-5 open
  // (everything after it in the block, and the end marker, would read as its text): ManagedBlockReadBackError
  // naming the fragment, the line of the open block within the fragment (from 1) and its fence or start.
  static void requireClosedCode(std::string_view text, std::string_view name);

  // A begin marker of block `id` that a fenced code block or an HTML block of types 1-5 the user left open
  // above it hides, while no live block `id` is read: ManagedBlockReadBackError naming `file`, the line of the
  // open block and its fence or start (with the text that would end it). So is, here and in every edit given a
  // `file`, an end marker without its begin whose begin marker an HTML block holds (a `<!--` or `<!DOCTYPE`
  // that the marker's own line ends; a `<div>` or `<span>` line right above it, which only a blank line ends).
  static void requireBlockNotHidden(std::string_view text, std::string_view id, std::string_view file);

  // A block as read: its id and its body as extract() gives it.
  struct BlockText {
    std::string id;
    std::string body;
    bool operator==(const BlockText&) const = default;
  };

  // Every block of the text in text order (validated as for an edit).
  static std::vector<BlockText> blockTexts(std::string_view text);

  // For edits made outside these functions: `blockText` (whole marker and body lines, no line break at its
  // end) appended to `original` as upsert appends a block, which must then read back as `intended` (its last
  // entry the appended block); and a finished text that must read back as `intended`.
  static std::string appendBlockText(std::string_view original, std::string_view blockText,
                                     const std::vector<BlockText>& intended, std::string_view file);
  static void requireReadsBack(std::string_view content, const std::vector<BlockText>& intended,
                               std::string_view file);

  // The parser shared by the edits: every block of the text in text order, or the first damage found. The
  // lines are read as given: pass splitReadableLines for a text whose end markers other text may follow.
  static std::vector<BlockRange> validatedBlocks(const std::vector<std::string>& lines);

  // The lines the parser reads: splitLines, with every end marker that other text follows directly on its
  // line split from that text (see above). Joining them gives the text with a line break at each such place.
  static std::vector<std::string> splitReadableLines(std::string_view text);

  // Splitting at "\n" only (an empty text is one empty line) and joining with "\n" give an unedited text back.
  static std::vector<std::string> splitLines(std::string_view text);
  static std::string joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to);
};

}  // namespace lumarc
