#include "LumarcApp/Model/Plans/RawCodexEntry.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How the values of one setting are shown.
enum class ValueKind { masked, secret, arguments, names };

// A basic string's content as the program receives it; what cannot be read stays as written.
std::string unescaped(std::string_view content) {
  std::string out;
  for (std::size_t at = 0; at < content.size(); ++at) {
    if (content[at] != '\\' || at + 1 == content.size()) {
      out += content[at];
      continue;
    }
    const char kind = content[++at];
    const std::size_t digits = kind == 'u' ? 4 : kind == 'U' ? 8 : kind == 'x' ? 2 : 0;
    if (digits > 0 && at + digits < content.size() + 1) {
      const std::string hex(content.substr(at + 1, digits));
      if (hex.size() == digits && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        out += text::encode(std::u32string(1, static_cast<char32_t>(std::stoul(hex, nullptr, 16))));
        at += digits;
        continue;
      }
    }
    switch (kind) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'e':
        out += '\x1b';
        break;
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += kind;
    }
  }
  return out;
}

// Reads the value of one setting, line by line, as TOML lexes it: strings (one-line and multi-line, basic
// and literal), arrays and inline tables, whose keys are kept. Every string or bare value is shown by the
// setting's kind; a comment is left out.
class ValueScan {
 public:
  ValueScan(ValueKind kind, ArgumentMasking* arguments) : kind_(kind), arguments_(arguments) {}

  // Whether the value goes on past the last line read.
  bool open() const { return !containers_.empty() || openString_ != 0; }
  bool insideString() const { return openString_ != 0; }

  QString line(std::string_view text) {
    QString out;
    std::size_t at = 0;
    if (openString_ != 0) {
      const std::size_t end = codextext::multiLineStringEnd(text, 0, openString_);
      // A secret's placeholder stood on the line that opened the string; its other lines add nothing.
      if (kind_ != ValueKind::secret)
        out += shown(text.substr(0, end == std::string_view::npos ? text.size() : end - 3), true);
      if (end == std::string_view::npos) return out;
      if (kind_ != ValueKind::secret) out += utf8(text.substr(end - 3, 3));
      openString_ = 0;
      at = end;
    }
    while (at < text.size()) {
      const char c = text[at];
      if (c == '#') break;
      if (c == '"' || c == '\'') {
        at = string(text, at, out);
        continue;
      }
      if (c == '{' || c == '[') {
        containers_.push_back(c);
        key_ = c == '{';
      } else if (c == '}' || c == ']') {
        if (!containers_.empty()) containers_.pop_back();
        key_ = false;
      } else if (c == '=') {
        key_ = false;
      } else if (c == ',') {
        key_ = !containers_.empty() && containers_.back() == '{';
      } else if (c != ' ' && c != '\t') {
        const std::size_t end = std::min(text.find_first_of(" \t,]}#=", at), text.size());
        const std::string_view bare = text.substr(at, end - at);
        out += key_ ? utf8(bare) : shown(bare, false);
        at = end;
        continue;
      }
      out += QChar::fromLatin1(c);
      ++at;
    }
    return out.trimmed();
  }

 private:
  // The string that opens at `at`, shown; one past it.
  std::size_t string(std::string_view text, std::size_t at, QString& out) {
    const char quote = text[at];
    const bool multiLine = text.substr(at, 3) == std::string(3, quote);
    const std::size_t open = multiLine ? 3 : 1;
    std::size_t end =
        multiLine ? codextext::multiLineStringEnd(text, at + 3, quote) : codextext::stringEnd(text, at);
    if (end == std::string_view::npos) {
      if (multiLine) openString_ = quote;
      end = text.size();
    }
    const bool closed = openString_ == 0 && end > at + open;
    const std::size_t close = closed ? open : 0;
    const std::string_view content = text.substr(at + open, end - at - open - close);
    if (key_) {
      out += utf8(text.substr(at, end - at));
    } else if (kind_ == ValueKind::secret) {
      out += hiddenValue();
    } else {
      const std::string value = quote == '"' ? unescaped(content) : std::string(content);
      out += utf8(text.substr(at, open)) + shown(value, multiLine) + utf8(text.substr(end - close, close));
    }
    return end;
  }

  // A value, or a piece of a multi-line string.
  QString shown(std::string_view value, bool piece) {
    switch (kind_) {
      case ValueKind::secret:
        return hiddenValue();
      case ValueKind::names:
        return utf8(value);
      case ValueKind::arguments:
        if (!piece && arguments_ != nullptr) return arguments_->next(value);
        [[fallthrough]];
      case ValueKind::masked:
        return maskedCredentials(value);
    }
    return hiddenValue();
  }

  ValueKind kind_;
  ArgumentMasking* arguments_;
  std::vector<char> containers_;
  bool key_ = false;     // in an inline table, before a key's "="
  char openString_ = 0;  // the quote of a multi-line string that goes on past the line
};

// Where a line of the entry stands.
struct EntryLine {
  std::string text;  // trimmed
  bool header = false;
  bool secretTable = false;  // a line of an environment or header sub-table
};

bool isSecretTable(const std::vector<std::string>& path) {
  return path.size() == 3 && (path[2] == "env" || path[2].ends_with("headers"));
}

// The lines of the server's tables, in file order.
std::vector<EntryLine> entryLines(const std::string& text, const std::string& name) {
  const std::vector<std::string> own = {"[mcp_servers." + name, "[mcp_servers.\"" + name + "\""};
  std::vector<EntryLine> lines;
  bool inside = false;
  bool secretTable = false;
  std::optional<ValueScan> value;  // the value that goes on past its line, read only to tell where it ends
  for (const std::string& rawLine : codextext::splitLines(text)) {
    const std::string line = codextext::trimmed(rawLine);
    const bool continued = value && value->open();
    const std::optional<std::vector<std::string>> path =
        line.starts_with("[") ? codextext::tableHeaderPath(line) : std::nullopt;
    // A header ends a value left open (the file is not TOML), except inside a multi-line string.
    if (line.starts_with("[") && !(continued && value->insideString()) && (path || !continued)) {
      value.reset();
      if (path) {
        inside = path->size() >= 2 && (*path)[0] == "mcp_servers" && (*path)[1] == name;
        secretTable = inside && isSecretTable(*path);
      } else {
        inside = std::any_of(own.begin(), own.end(), [&](const std::string& prefix) {
          return line.starts_with(prefix) && line.size() > prefix.size() &&
                 (line[prefix.size()] == ']' || line[prefix.size()] == '.');
        });
        secretTable =
            inside && (line.find("env]") != std::string::npos || line.find("headers]") != std::string::npos);
      }
      if (inside) lines.push_back({line, true, secretTable});
      continue;
    }
    // A comment is no part of the entry: the program's closing marker line would otherwise stand without
    // its opening one, which comes before the table's header.
    if (!inside || (!continued && line.starts_with('#'))) continue;
    if (!continued) {
      value.emplace(ValueKind::masked, nullptr);
      const std::size_t equals = line.find('=');
      value->line(equals == std::string::npos ? std::string_view()
                                              : std::string_view(line).substr(equals + 1));
    } else {
      value->line(line);
    }
    if (!line.empty()) lines.push_back({line, false, secretTable});
  }
  return lines;
}

std::string keyOf(std::string_view line, std::size_t equals) {
  return text::trimWhitespaceAndNewlines(line.substr(0, equals));
}

// The command in the server's own table, read before its arguments wherever it is written.
std::string commandOf(const std::vector<EntryLine>& lines) {
  for (std::size_t index = 0; index < lines.size() && !(index > 0 && lines[index].header); ++index) {
    const std::string& line = lines[index].text;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || keyOf(line, equals) != "command") continue;
    const std::size_t open = line.find_first_of("\"'", equals);
    if (open == std::string::npos) return {};
    const std::size_t end = codextext::stringEnd(line, open);
    if (end == std::string::npos || end < open + 2) return {};
    const std::string content = line.substr(open + 1, end - open - 2);
    return line[open] == '"' ? unescaped(content) : content;
  }
  return {};
}

ValueKind kindOf(std::string_view key, bool secretTable) {
  // The table itself, or one of its settings written as a dotted key ("env.API_KEY = …").
  const std::string_view table = key.substr(0, key.find('.'));
  if (secretTable || table == "env" || table.ends_with("headers")) return ValueKind::secret;
  if (key == "args") return ValueKind::arguments;
  if (key == "env_vars" || key == "bearer_token_env_var") return ValueKind::names;
  return ValueKind::masked;
}

}  // namespace

std::optional<QStringList> rawCodexEntryLines(const std::string& text, const std::string& serverName) {
  const std::vector<EntryLine> lines = entryLines(text, serverName);
  if (lines.empty()) return std::nullopt;
  ArgumentMasking arguments(commandOf(lines));
  QStringList shown;
  std::optional<ValueScan> value;
  for (const EntryLine& line : lines) {
    if (line.header) {
      shown.append(utf8(line.text));
      value.reset();
      continue;
    }
    QString out;
    if (value && value->open()) {
      out = value->line(line.text);
    } else {
      const std::size_t equals = line.text.find('=');
      if (equals == std::string::npos) {
        out = line.secretTable ? hiddenValue() : maskedCredentials(line.text);
      } else {
        const ValueKind kind = kindOf(keyOf(line.text, equals), line.secretTable);
        value.emplace(kind, &arguments);
        const QString rest = value->line(std::string_view(line.text).substr(equals + 1));
        out = utf8(keyOf(line.text, equals)) + u" = "_s + rest;
        if (kind == ValueKind::masked && !value->open()) out = maskedCredentials(line.text);
      }
    }
    if (!out.isEmpty()) shown.append(out);
  }
  return shown;
}

}  // namespace lumarc
