#pragma once

// The `@path` imports Claude Code (2.1.328) follows in a rules file, found as it finds them: the text without
// its front matter is read as Markdown, and only its text is searched; code blocks, code spans and HTML are
// not, except that an HTML block or inline tag made of comments is searched with the comments taken out.
// CommonMark's own parser (cmark) says what is code, HTML and text. In text an import is "@" at the start or
// after any white space JavaScript knows (a no-break space, an ideographic space U+3000 …), running to the
// next white space
// ("\ " keeps a space in it); what follows "#" is dropped (`@AGENTS.md#team-rules` imports AGENTS.md). A word
// is an import where it starts "./", "~/" or "/" (not "/" alone) or with a letter, digit, ".", "_" or "-"; a
// file whose extension is not one of a text file's is never read.

#include <string>
#include <string_view>
#include <vector>

namespace lumarc::ClaudeImports {

// How many imports deep Claude Code reads: CLAUDE.md → d1 → d2 → d3 → d4 is read, an import in d4 is not.
inline constexpr int kImportDepth = 4;

// The text after a front matter (a first line "---" up to the next line "---"), or all of it.
std::string_view withoutFrontMatter(std::string_view text);

// Whether the front matter's `paths` names files (a pattern other than "**"): Claude Code then reads the
// rules file only when it works on those files, not at the start of a session.
bool readOnlyForPaths(std::string_view text);

// The paths the imports of `text` name, in order, as written (relative ones relative to the file's folder).
std::vector<std::string> imports(std::string_view text);

// Whether Claude Code reads a file of this name through an import: no extension, or one of a text file's.
bool readableByImport(std::string_view fileName);

}  // namespace lumarc::ClaudeImports
