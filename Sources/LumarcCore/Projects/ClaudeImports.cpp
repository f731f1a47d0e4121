#include "LumarcCore/Projects/ClaudeImports.hpp"

#include <cmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

namespace lumarc::ClaudeImports {

namespace {

struct NodeFree {
  void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};
struct IterFree {
  void operator()(cmark_iter* iter) const noexcept { cmark_iter_free(iter); }
};
using Document = std::unique_ptr<cmark_node, NodeFree>;
using Iterator = std::unique_ptr<cmark_iter, IterFree>;

// Claude Code's Markdown reader keeps a character reference as written ("&nbsp;@AGENTS.md" is no import) and
// makes a backslash escape a piece of its own, never searched, after which text starts afresh ("\\@AGENTS.md"
// is no import, "\\\\@AGENTS.md" is one). The parser would decode both into the text around them, so they
// reach it as characters of the private use area that mean nothing to it: an ampersand as U+E000, an escape
// of the character c as U+E100 + c. A text that holds such characters already is given as it is.
constexpr std::string_view kAmpersand = "\xEE\x80\x80";
constexpr char32_t kEscapeBase = 0xE100;

std::string encoded(char32_t point) {
  return {static_cast<char>(0xE0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
          static_cast<char>(0x80 | (point & 0x3F))};
}

// The escaped character where `text` starts with an escape's stand-in.
std::optional<char> escapedAt(std::string_view text) {
  if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xEE) return std::nullopt;
  const char32_t point = 0xE000 | ((static_cast<unsigned char>(text[1]) & 0x3F) << 6) |
                         (static_cast<unsigned char>(text[2]) & 0x3F);
  if (point <= kEscapeBase || point >= kEscapeBase + 0x7F) return std::nullopt;
  return static_cast<char>(point - kEscapeBase);
}

std::string withStandIns(std::string_view text) {
  if (text.find("\xEE\x80") != std::string_view::npos || text.find("\xEE\x84") != std::string_view::npos ||
      text.find("\xEE\x85") != std::string_view::npos) {
    return std::string(text);
  }
  std::string body;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[at + 1]))) {
      body += encoded(kEscapeBase + static_cast<unsigned char>(text[++at]));
    } else if (c == '&') {
      body += kAmpersand;
    } else {
      body.push_back(c);
    }
  }
  return body;
}

std::string withoutStandIns(std::string_view text) {
  std::string restored;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(kAmpersand)) {
      restored.push_back('&');
      at += kAmpersand.size();
    } else if (const std::optional<char> escaped = escapedAt(text.substr(at))) {
      restored.push_back('\\');
      restored.push_back(*escaped);
      at += 3;
    } else {
      restored.push_back(text[at++]);
    }
  }
  return restored;
}

// The length of the white space JavaScript's `\s` matches where `text` starts with one, 0 otherwise.
std::size_t spaceLength(std::string_view text) {
  if (text.empty()) return 0;
  if (std::string_view(" \t\n\v\f\r").find(text[0]) != std::string_view::npos) return 1;
  constexpr std::array<std::string_view, 19> kWide = {
      "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
      "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
      "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  for (std::string_view space : kWide) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

bool isSpaceBefore(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  if (at >= 3 && escapedAt(text.substr(at - 3, 3))) return true;  // text after an escape starts afresh
  // White space ends at `at`: an ASCII one, or a wide one of two or three bytes.
  for (std::size_t length = 1; length <= 3 && length <= at; ++length) {
    if (spaceLength(text.substr(at - length, length)) == length) return true;
  }
  return false;
}

bool isImportWord(std::string_view word) {
  if (word.empty() || word == "/") return false;
  if (word.starts_with("./") || word.starts_with("~/") || word.starts_with("/")) return true;
  const char first = word[0];
  return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9') ||
         first == '.' || first == '_' || first == '-';
}

// The imports of a piece of text, as Claude Code's pattern `(?:^|\s)@((?:[^\s\\]|\\ )+)` finds them.
void searchText(std::string_view text, std::vector<std::string>& found) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '@' || !isSpaceBefore(text, at)) continue;
    std::string word;
    std::size_t end = at + 1;
    while (end < text.size()) {
      if (text[end] == '\\') {
        if (end + 1 < text.size() && text[end + 1] == ' ') {
          word += ' ';
          end += 2;
          continue;
        }
        break;
      }
      if (spaceLength(text.substr(end)) > 0 || escapedAt(text.substr(end))) break;
      word += text[end++];
    }
    at = end > at + 1 ? end - 1 : at;
    if (const std::size_t hash = word.find('#'); hash != std::string::npos) word.resize(hash);
    if (isImportWord(word)) found.push_back(std::move(word));
  }
}

// HTML made of comments is searched with the comments taken out; other HTML is not searched.
void searchHtml(std::string_view html, std::vector<std::string>& found) {
  const std::size_t first = html.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || !html.substr(first).starts_with("<!--") ||
      html.find("-->") == std::string_view::npos) {
    return;
  }
  std::string rest;
  for (std::size_t at = 0; at < html.size();) {
    const std::size_t open = html.find("<!--", at);
    if (open == std::string_view::npos) {
      rest.append(html.substr(at));
      break;
    }
    const std::size_t close = html.find("-->", open + 4);
    if (close == std::string_view::npos) {
      rest.append(html.substr(at));
      break;
    }
    rest.append(html.substr(at, open - at));
    at = close + 3;
  }
  searchText(rest, found);
}

std::string_view literalOf(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal == nullptr ? std::string_view() : std::string_view(literal);
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line of the front matter's fence: "---" and nothing but white space after it.
bool isFenceLine(std::string_view line) {
  if (!line.starts_with("---")) return false;
  return line.substr(3).find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::string_view withoutFrontMatter(std::string_view text) {
  const std::size_t firstEnd = text.find('\n');
  if (firstEnd == std::string_view::npos || !isFenceLine(text.substr(0, firstEnd))) return text;
  for (std::size_t start = firstEnd + 1; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (isFenceLine(text.substr(start, end - start)))
      return end == text.size() ? text.substr(end) : text.substr(end + 1);
    if (end == text.size()) break;
    start = end + 1;
  }
  return text;  // no closing line: no front matter
}

bool readOnlyForPaths(std::string_view text) {
  const std::string_view body = withoutFrontMatter(text);
  if (body.size() == text.size()) return false;
  const std::string_view header = text.substr(0, text.size() - body.size());
  // The patterns `paths` lists, inline ("paths: src/**", "paths: [a, b]") or as the items below it.
  std::vector<std::string> patterns;
  bool inPaths = false;
  const auto add = [&](std::string_view item) {
    item = trimmed(item);
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'') && item.back() == item.front()) {
      item = item.substr(1, item.size() - 2);
    }
    if (item.ends_with("/**")) item.remove_suffix(3);
    if (!item.empty()) patterns.emplace_back(item);
  };
  for (std::size_t start = 0; start < header.size();) {
    const std::size_t end = std::min(header.find('\n', start), header.size());
    const std::string_view line = header.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("paths:")) {
      inPaths = true;
      std::string_view value = trimmed(line.substr(6));
      if (value.starts_with('[') && value.ends_with(']')) value = value.substr(1, value.size() - 2);
      for (std::size_t from = 0; from <= value.size();) {
        const std::size_t comma = std::min(value.find(',', from), value.size());
        add(value.substr(from, comma - from));
        from = comma + 1;
      }
    } else if (inPaths && trimmed(line).starts_with("- ")) {
      add(trimmed(line).substr(2));
    } else if (!line.starts_with(' ') && !line.starts_with('\t')) {
      inPaths = false;
    }
  }
  return std::any_of(patterns.begin(), patterns.end(),
                     [](const std::string& pattern) { return pattern != "**"; });
}

std::vector<std::string> imports(std::string_view text) {
  std::vector<std::string> found;
  if (text.find('@') == std::string_view::npos) return found;
  const std::string body = withStandIns(withoutFrontMatter(text));
  const Document document(cmark_parse_document(body.data(), body.size(), CMARK_OPT_DEFAULT));
  if (!document) return found;
  const Iterator iterator(cmark_iter_new(document.get()));
  // Text that runs on within one inline container is searched as one piece, so that "@" after a line break
  // starts an import as it does in the written line, and "Use*@AGENTS.md" stays one word.
  std::string run;
  cmark_node* runParent = nullptr;
  const auto flush = [&] {
    searchText(run, found);
    run.clear();
    runParent = nullptr;
  };
  for (cmark_event_type event = cmark_iter_next(iterator.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iterator.get())) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iterator.get());
    const cmark_node_type type = cmark_node_get_type(node);
    const bool joins =
        type == CMARK_NODE_TEXT || type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK;
    if (!joins || cmark_node_parent(node) != runParent) flush();
    switch (type) {
      case CMARK_NODE_TEXT:
        runParent = cmark_node_parent(node);
        run.append(literalOf(node));
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        runParent = cmark_node_parent(node);
        run.push_back('\n');
        break;
      case CMARK_NODE_HTML_BLOCK:
      case CMARK_NODE_HTML_INLINE:
        searchHtml(withoutStandIns(literalOf(node)), found);
        break;
      default:
        break;  // code blocks and code spans are not searched; containers are entered
    }
  }
  flush();
  for (std::string& word : found) word = withoutStandIns(word);
  return found;
}

bool readableByImport(std::string_view fileName) {
  static constexpr std::array<std::string_view, 106> kTextExtensions = {
      ".md",    ".txt",    ".text",       ".json",     ".yaml",    ".yml",  ".toml",  ".xml",   ".csv",
      ".html",  ".htm",    ".css",        ".scss",     ".sass",    ".less", ".js",    ".ts",    ".tsx",
      ".jsx",   ".mjs",    ".cjs",        ".mts",      ".cts",     ".py",   ".pyi",   ".pyw",   ".rb",
      ".erb",   ".rake",   ".go",         ".rs",       ".java",    ".kt",   ".kts",   ".scala", ".c",
      ".cpp",   ".cc",     ".cxx",        ".h",        ".hpp",     ".hxx",  ".cs",    ".swift", ".sh",
      ".bash",  ".zsh",    ".fish",       ".ps1",      ".bat",     ".cmd",  ".env",   ".ini",   ".cfg",
      ".conf",  ".config", ".properties", ".sql",      ".graphql", ".gql",  ".proto", ".vue",   ".svelte",
      ".astro", ".ejs",    ".hbs",        ".pug",      ".jade",    ".php",  ".pl",    ".pm",    ".lua",
      ".r",     ".dart",   ".ex",         ".exs",      ".erl",     ".hrl",  ".clj",   ".cljs",  ".cljc",
      ".edn",   ".hs",     ".lhs",        ".elm",      ".ml",      ".mli",  ".f",     ".f90",   ".f95",
      ".for",   ".cmake",  ".make",       ".makefile", ".gradle",  ".sbt",  ".rst",   ".adoc",  ".asciidoc",
      ".org",   ".tex",    ".latex",      ".lock",     ".log",     ".diff", ".patch"};
  const std::size_t slash = fileName.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return true;
  std::string extension(base.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kTextExtensions.begin(), kTextExtensions.end(), extension) != kTextExtensions.end();
}

}  // namespace lumarc::ClaudeImports
