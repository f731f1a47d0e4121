#pragma once

// The closed sets a file transaction's journal is made of: the action of a step (FileTransactionAction), the
// state of a step (FileTransactionStepState) and the state of a journal (FileTransactionJournalState). Each
// is an enumeration in memory; its text ("add", "old-moved", "rolled-back" …) exists only at the JSON edge,
// where `parse` and `text` convert (a text that names no value does not decode).
//
// New code uses the named values (`FileTransactionStepState::staged`) and switches on `value()`. These used
// to be plain texts, so a value still converts to its text and compares equal to it, and a text names its
// value (an unknown text throws std::invalid_argument): code written against the texts keeps compiling and
// meaning the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// An enumeration with a text per value. `Traits` gives `Value` (an enum class numbered from 0), `texts` (one
// per value, in order) and `typeName`.
template <typename Traits>
class TextualEnum {
 public:
  using Value = typename Traits::Value;

  constexpr TextualEnum() noexcept = default;  // the first value
  // The conversions are implicit on purpose (see above).
  constexpr TextualEnum(Value value) noexcept : value_(value) {}
  TextualEnum(std::string_view text) : value_(named(text)) {}
  TextualEnum(const char* text) : TextualEnum(std::string_view(text)) {}
  TextualEnum(const std::string& text) : TextualEnum(std::string_view(text)) {}

  // The value named by `text`, or none.
  static std::optional<Value> parse(std::string_view text) noexcept {
    for (std::size_t index = 0; index < Traits::texts.size(); ++index) {
      if (Traits::texts[index] == text) return static_cast<Value>(index);
    }
    return std::nullopt;
  }

  constexpr Value value() const noexcept { return value_; }
  constexpr std::string_view text() const noexcept { return Traits::texts[static_cast<std::size_t>(value_)]; }

  operator std::string() const { return std::string(text()); }
  operator std::string_view() const noexcept { return text(); }

  friend constexpr bool operator==(TextualEnum a, TextualEnum b) noexcept { return a.value_ == b.value_; }
  friend bool operator==(TextualEnum a, std::string_view text) noexcept { return a.text() == text; }
  friend bool operator==(TextualEnum a, const char* text) noexcept { return a.text() == text; }
  friend bool operator==(TextualEnum a, const std::string& text) noexcept { return a.text() == text; }
  friend std::ostream& operator<<(std::ostream& out, TextualEnum value) { return out << value.text(); }

  // The JSON form is the text (written as `text()`); anything else is a JsonDecodeError.
  friend void from_json(const Json& json, TextualEnum& value) {
    if (!json.is_string()) throw JsonDecodeError("", std::string(Traits::typeName) + " must be a string");
    const auto parsed = parse(json.get_ref<const std::string&>());
    if (!parsed) {
      throw JsonDecodeError("",
                            "\"" + json.get<std::string>() + "\" is not a " + std::string(Traits::typeName));
    }
    value = *parsed;
  }

 private:
  static Value named(std::string_view text) {
    if (const auto parsed = parse(text)) return *parsed;
    throw std::invalid_argument("\"" + std::string(text) + "\" is not a " + std::string(Traits::typeName));
  }

  Value value_{};
};

struct FileTransactionActionTraits {
  enum class Value : std::uint8_t { add, update, remove };
  static constexpr std::array<std::string_view, 3> texts{"add", "update", "remove"};
  static constexpr std::string_view typeName = "file transaction action";
};

struct FileTransactionStepStateTraits {
  enum class Value : std::uint8_t { pending, staged, oldMoved, applied, restoring, rolledBack };
  static constexpr std::array<std::string_view, 6> texts{"pending", "staged",    "old-moved",
                                                         "applied", "restoring", "rolled-back"};
  static constexpr std::string_view typeName = "file transaction step state";
};

struct FileTransactionJournalStateTraits {
  enum class Value : std::uint8_t {
    applying,
    applied,
    failedRolledBack,
    failed,
    rollingBack,
    rolledBack,
    recovered
  };
  static constexpr std::array<std::string_view, 7> texts{
      "applying", "applied", "failed-rolled-back", "failed", "rolling-back", "rolled-back", "recovered"};
  static constexpr std::string_view typeName = "file transaction journal state";
};

struct FileTransactionChoiceTraits {
  enum class Value : std::uint8_t { keepFiles, originalBack, retry };
  static constexpr std::array<std::string_view, 3> texts{"keep-files", "original-back", "retry"};
  static constexpr std::string_view typeName = "file transaction choice";
};

// What a step does to its target: "add", "update" or "remove".
class FileTransactionAction : public TextualEnum<FileTransactionActionTraits> {
 public:
  using TextualEnum::TextualEnum;
  static const FileTransactionAction add, update, remove;
};

// "pending" -> "staged" -> "applied" under apply ("old-moved", old content moved aside, is still read but
// no longer written: FileTransaction.hpp);
// "restoring" -> "rolled-back" under rollback.
class FileTransactionStepState : public TextualEnum<FileTransactionStepStateTraits> {
 public:
  using TextualEnum::TextualEnum;
  static const FileTransactionStepState pending, staged, oldMoved, applied, restoring, rolledBack;
};

// See FileTransactionJournal.hpp for what each state means.
class FileTransactionJournalState : public TextualEnum<FileTransactionJournalStateTraits> {
 public:
  using TextualEnum::TextualEnum;
  static const FileTransactionJournalState applying, applied, failedRolledBack, failed, rollingBack,
      rolledBack, recovered;

  // "applying", "failed" and "rolling-back": a transaction that recovery has to roll back.
  constexpr bool isUnfinished() const noexcept {
    return value() == Value::applying || value() == Value::failed || value() == Value::rollingBack;
  }
  static constexpr bool isUnfinished(FileTransactionJournalState state) noexcept {
    return state.isUnfinished();
  }
  // "applied" and "recovered" (the user kept the files as they are): what the journal's steps wrote where they
  // still hold it is the program's own.
  constexpr bool provesWhatItWrote() const noexcept {
    return value() == Value::applied || value() == Value::recovered;
  }
  // "rolled-back", "failed-rolled-back" and "recovered": nothing is left to undo; rollback leaves it alone.
  constexpr bool isRolledBack() const noexcept {
    return value() == Value::rolledBack || value() == Value::failedRolledBack || value() == Value::recovered;
  }
};

// The user's way on from an unfinished journal that recovery could not end, once it has begun: "保留现状"
// ("keep-files"), "放回原内容" ("original-back") or "重试" ("retry").
class FileTransactionChoice : public TextualEnum<FileTransactionChoiceTraits> {
 public:
  using TextualEnum::TextualEnum;
  static const FileTransactionChoice keepFiles, originalBack, retry;
};

inline constexpr FileTransactionAction FileTransactionAction::add{Value::add};
inline constexpr FileTransactionAction FileTransactionAction::update{Value::update};
inline constexpr FileTransactionAction FileTransactionAction::remove{Value::remove};

inline constexpr FileTransactionStepState FileTransactionStepState::pending{Value::pending};
inline constexpr FileTransactionStepState FileTransactionStepState::staged{Value::staged};
inline constexpr FileTransactionStepState FileTransactionStepState::oldMoved{Value::oldMoved};
inline constexpr FileTransactionStepState FileTransactionStepState::applied{Value::applied};
inline constexpr FileTransactionStepState FileTransactionStepState::restoring{Value::restoring};
inline constexpr FileTransactionStepState FileTransactionStepState::rolledBack{Value::rolledBack};

inline constexpr FileTransactionJournalState FileTransactionJournalState::applying{Value::applying};
inline constexpr FileTransactionJournalState FileTransactionJournalState::applied{Value::applied};
inline constexpr FileTransactionJournalState FileTransactionJournalState::failedRolledBack{
    Value::failedRolledBack};
inline constexpr FileTransactionJournalState FileTransactionJournalState::failed{Value::failed};
inline constexpr FileTransactionJournalState FileTransactionJournalState::rollingBack{Value::rollingBack};
inline constexpr FileTransactionJournalState FileTransactionJournalState::rolledBack{Value::rolledBack};
inline constexpr FileTransactionJournalState FileTransactionJournalState::recovered{Value::recovered};

inline constexpr FileTransactionChoice FileTransactionChoice::keepFiles{Value::keepFiles};
inline constexpr FileTransactionChoice FileTransactionChoice::originalBack{Value::originalBack};
inline constexpr FileTransactionChoice FileTransactionChoice::retry{Value::retry};

}  // namespace lumarc
