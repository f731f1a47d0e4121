#include "LumarcCore/Library/SkillHeaderYaml.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <array>
#include <set>
#include <sstream>
#include <vector>

#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

// Thrown from the event handler to stop the parser; never leaves this file.
struct NotReadable {};

// A plain scalar YAML reads as null.
bool isPlainNull(const std::string& tag, const std::string& value) {
  static const std::array<std::string_view, 4> nulls = {"~", "null", "Null", "NULL"};
  if (tag != "?") return false;
  for (std::string_view word : nulls) {
    if (value == word) return true;
  }
  return false;
}

class HeaderEvents final : public YAML::EventHandler {
 public:
  const SkillHeaderFields& fields() const { return fields_; }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark&, YAML::anchor_t) override { scalar(std::nullopt); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override { throw NotReadable{}; }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t, const std::string& value) override {
    if (isPlainNull(tag, value)) {
      scalar(std::nullopt);
    } else {
      scalar(value);
    }
  }

  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    open(false);
  }
  void OnSequenceEnd() override { levels_.pop_back(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    open(true);
  }
  void OnMapEnd() override { levels_.pop_back(); }

 private:
  enum class Role { root, key, value, item };
  struct Level {
    bool isMap = false;
    bool expectingKey = true;
  };

  // The place of the node that starts now within its parent.
  Role place() {
    if (levels_.empty()) return Role::root;
    Level& parent = levels_.back();
    if (!parent.isMap) return Role::item;
    const Role role = parent.expectingKey ? Role::key : Role::value;
    parent.expectingKey = !parent.expectingKey;
    return role;
  }

  bool atTopLevel() const { return levels_.size() == 1; }

  // The hosts read no licence, so its key binds nobody to a spelling: "License:" says what "license:" does.
  static bool isLicenceKey(const std::optional<std::string>& key) {
    return key && text::asciiLowercased(*key) == "license";
  }

  std::optional<std::string>* slotFor(const std::optional<std::string>& key) {
    if (key == "name") return &fields_.name;
    if (key == "description") return &fields_.description;
    if (key == "version") return &fields_.version;
    return nullptr;
  }

  void scalar(const std::optional<std::string>& value) {
    const Role role = place();
    if (role == Role::root) {
      if (value) throw NotReadable{};  // a header that is one scalar is not a mapping; an empty one is
      return;
    }
    if (!atTopLevel()) return;
    if (role == Role::key) {
      key_ = value;
      if (slotFor(key_) && !seen_.insert(*key_).second) throw NotReadable{};
      return;
    }
    // A key with a null value is there, empty: a version may be left blank, a name or description may not.
    if (std::optional<std::string>* slot = slotFor(key_)) *slot = text::trimWhitespaceAndNewlines(value.value_or(""));
    if (isLicenceKey(key_)) fields_.license = text::trimWhitespaceAndNewlines(value.value_or(""));
  }

  void open(bool isMap) {
    const Role role = place();
    if (role == Role::root && !isMap) throw NotReadable{};
    if (role == Role::key && atTopLevel()) key_.reset();  // a key that is a list or mapping names none of ours
    if (role == Role::value && atTopLevel() && isLicenceKey(key_)) fields_.license.reset();
    if (role == Role::value && atTopLevel() && slotFor(key_)) throw NotReadable{};
    if (levels_.size() >= skillHeaderYamlDepthLimit) throw NotReadable{};
    levels_.push_back({isMap, true});
  }

  std::vector<Level> levels_;
  std::optional<std::string> key_;
  std::set<std::string> seen_;
  SkillHeaderFields fields_;
};

}  // namespace

PreparedSkillDocument prepareSkillDocument(std::string_view document) {
  PreparedSkillDocument prepared;
  if (document.starts_with(byteOrderMark)) {
    prepared.hadByteOrderMark = true;
    document.remove_prefix(byteOrderMark.size());
  }
  prepared.text.reserve(document.size());
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '\r' && i + 1 < document.size() && document[i + 1] == '\n') continue;
    prepared.text.push_back(document[i]);
  }
  return prepared;
}

std::optional<std::string> skillHeaderText(std::string_view preparedText) {
  const std::vector<std::u32string> lines = text::splitAtEveryNewline(text::decode(preparedText));
  const auto isMarker = [](const std::u32string& line) {
    return text::trimWhitespaceAndNewlines(text::encode(line)) == "---";
  };
  if (lines.empty() || !isMarker(lines[0])) return std::nullopt;
  std::string header;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (isMarker(lines[i])) return header;
    header += text::encode(lines[i]);
    header.push_back('\n');
  }
  return std::nullopt;
}

std::optional<SkillHeaderFields> readSkillHeaderYaml(std::string_view header) noexcept {
  if (header.size() > skillHeaderYamlByteLimit) return std::nullopt;
  try {
    std::istringstream stream{std::string(header)};
    YAML::Parser parser(stream);
    HeaderEvents events;
    parser.HandleNextDocument(events);
    // A second document would be text the hosts do not read as this header.
    HeaderEvents rest;
    if (parser.HandleNextDocument(rest)) return std::nullopt;
    return events.fields();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the parser's errors, NotReadable and memory all mean "not YAML"
    return std::nullopt;
  }
}

}  // namespace lumarc
