#include "LumarcCore/Support/ProgramPasswordOptions.hpp"

#include <array>

#include "LumarcCore/Support/CredentialValues.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

// How the value stands beside its option: joined ("-pX", "--user=X"), as the next argument, or either way.
enum class Attachment { joined, separate, either };

struct ProgramOption {
  std::string_view program;
  std::string_view subcommand;  // the argument right after the program, when the option belongs to it
  std::string_view option;
  Attachment attachment;
  bool userKept = false;  // the value is "user:password"
};

constexpr std::array<ProgramOption, 27> kOptions = {{
    {"mysql", "", "-p", Attachment::joined},
    {"mysqldump", "", "-p", Attachment::joined},
    {"mysqladmin", "", "-p", Attachment::joined},
    {"mariadb", "", "-p", Attachment::joined},
    {"sshpass", "", "-p", Attachment::either},
    {"mongosh", "", "-p", Attachment::either},
    {"mongo", "", "-p", Attachment::either},
    {"docker", "login", "-p", Attachment::either},
    {"redis-cli", "", "-a", Attachment::separate},
    {"http", "", "-a", Attachment::separate},
    {"https", "", "-a", Attachment::separate},
    {"curl", "", "-u", Attachment::either, true},
    {"curl", "", "--user", Attachment::either, true},
    {"curl", "", "--proxy-user", Attachment::either, true},
    {"ldapsearch", "", "-w", Attachment::either},
    {"ldapadd", "", "-w", Attachment::either},
    {"ldapmodify", "", "-w", Attachment::either},
    {"ldapdelete", "", "-w", Attachment::either},
    {"ldapwhoami", "", "-w", Attachment::either},
    {"ldappasswd", "", "-w", Attachment::either},
    {"sqlcmd", "", "-P", Attachment::either},
    {"zip", "", "-P", Attachment::separate},
    {"7z", "", "-p", Attachment::joined},
    {"keytool", "", "-storepass", Attachment::separate},
    {"keytool", "", "-keypass", Attachment::separate},
    {"openssl", "", "-passin", Attachment::separate},
    {"openssl", "", "-passout", Attachment::separate},
}};

bool isLongOption(std::string_view option) { return option.starts_with("--"); }

// What joins a value to its option: nothing after a short option, "=" after a long one.
std::string joinedForm(std::string_view option) {
  return std::string(option) + (isLongOption(option) ? "=" : "");
}

std::string escaped(std::string_view literal) {
  std::string pattern;
  for (const char c : literal) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string gapPattern(const ProgramOption& entry) {
  const bool isLong = isLongOption(entry.option);
  switch (entry.attachment) {
    case Attachment::joined:
      return isLong ? "=" : "";
    case Attachment::separate:
      return "[ \\t]+";
    case Attachment::either:
      return isLong ? "(?:=|[ \\t]+)" : "[ \\t]*";
  }
  return "";
}

// The part of `value` that stays in view before its hidden password; nothing when it holds none.
std::optional<std::size_t> hiddenFrom(const ProgramOption& entry, std::string_view value) {
  std::size_t start = 0;
  if (entry.userKept) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return std::nullopt;  // a user name alone: curl asks for the password
    start = colon + 1;
  }
  if (!isCredentialValue(value.substr(start), NameStrength::strong)) return std::nullopt;
  return start;
}

}  // namespace

std::string programOptionPattern(bool userKept) {
  std::string pattern;
  for (const ProgramOption& entry : kOptions) {
    if (entry.userKept != userKept) continue;
    if (!pattern.empty()) pattern += '|';
    // The program as a word of its own, also at the end of a path or after a shell's operator or quote.
    pattern += "(?<![^\\s/;&|(\"'`=])(?i:" + escaped(entry.program) + ")(?=[ \\t])";
    if (!entry.subcommand.empty()) pattern += "[ \\t]+" + escaped(entry.subcommand) + "(?=[ \\t])";
    pattern += "[^\\r\\n]*?[ \\t]" + escaped(entry.option) + gapPattern(entry);
  }
  return "(?:" + pattern + ")";
}

ProgramOptionScan::ProgramOptionScan(std::string_view program) {
  const std::size_t slash = program.find_last_of('/');
  program_ = text::asciiLowercased(slash == std::string_view::npos ? program : program.substr(slash + 1));
}

std::optional<std::size_t> ProgramOptionScan::next(std::string_view argument) {
  const std::size_t index = read_++;
  if (index == 0) subcommand_ = argument;
  if (pending_ >= 0) {
    const ProgramOption& option = kOptions[static_cast<std::size_t>(pending_)];
    pending_ = -1;
    if (std::optional<std::size_t> kept = hiddenFrom(option, argument)) return kept;
  }
  for (std::size_t entry = 0; entry < kOptions.size(); ++entry) {
    const ProgramOption& option = kOptions[entry];
    if (option.program != program_) continue;
    if (!option.subcommand.empty() && (index == 0 || subcommand_ != option.subcommand)) continue;
    if (argument == option.option) {
      if (option.attachment != Attachment::joined) pending_ = static_cast<int>(entry);
      return std::nullopt;
    }
    const std::string joined = joinedForm(option.option);
    if (option.attachment != Attachment::separate && argument.size() > joined.size() &&
        argument.starts_with(joined)) {
      if (std::optional<std::size_t> kept = hiddenFrom(option, argument.substr(joined.size())))
        return joined.size() + *kept;
    }
  }
  return std::nullopt;
}

}  // namespace lumarc::credentials
