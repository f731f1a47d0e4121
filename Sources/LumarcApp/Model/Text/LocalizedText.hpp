#pragma once

// A text to show, kept untranslated until it is drawn: its key is the Chinese text exactly as written in the
// code, with one "%@" for each value, and its arguments fill those slots in order. An argument is either raw
// (shown as it stands, never translated: paths, names, counts) or itself a LocalizedText (translated in the
// same language as the text around it). Keeping the text unrendered lets a message already on screen follow
// a later change of language. L10n::tr renders it. A third kind of argument is an instant, written as a date
// in the language the text is rendered in, so that a time already on screen follows the language as well.
//
// Write the whole key in one literal ("已载入 %@ 个本机项目") rather than assembling it from pieces, so that
// the translation table's lint sees every key the window can show.
//
// Values: both parts are fixed once built; copies share nested texts, which never change.

#include <QString>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumarc {

class LocalizedText {
 public:
  class Argument {
   public:
    // The constructors are implicit, so that values are written into a text as they stand:
    // LocalizedText(u"已载入 %@ 个本机项目"_s, {count}).
    //
    // Raw values: a text, a UTF-8 text of the core, or a whole number in its ordinary decimal form.
    Argument(QString raw) : value_(std::move(raw)) {}
    Argument(std::string_view utf8) : value_(QString::fromUtf8(utf8)) {}
    Argument(const std::string& utf8) : Argument(std::string_view(utf8)) {}
    template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) Argument(Number number)
        : value_(QString::number(number)) {}
    // A nested text, translated when the enclosing text is rendered.
    Argument(LocalizedText text);
    // An instant, written as L10n::date writes it in the language the enclosing text is rendered in.
    Argument(std::chrono::sys_seconds instant) : value_(instant) {}

    bool isRaw() const noexcept { return std::holds_alternative<QString>(value_); }
    bool isLocalized() const noexcept {
      return std::holds_alternative<std::shared_ptr<const LocalizedText>>(value_);
    }
    bool isDate() const noexcept { return std::holds_alternative<std::chrono::sys_seconds>(value_); }
    // The raw value; only for a raw argument.
    const QString& raw() const { return std::get<QString>(value_); }
    // The nested text; only for a localised argument.
    const LocalizedText& localized() const { return *std::get<std::shared_ptr<const LocalizedText>>(value_); }
    // The instant; only for a date.
    std::chrono::sys_seconds date() const { return std::get<std::chrono::sys_seconds>(value_); }

    bool operator==(const Argument& other) const;

   private:
    std::variant<QString, std::shared_ptr<const LocalizedText>, std::chrono::sys_seconds> value_;
  };

  LocalizedText() = default;
  // A text written in the code: the literal is the key, with no arguments.
  template <std::size_t Length>
  LocalizedText(const char16_t (&literal)[Length]) : key_(QString::fromUtf16(literal, Length - 1)) {}
  // The memberwise form; also wraps a text that comes from elsewhere (a message chosen for an error).
  explicit LocalizedText(QString key, std::vector<Argument> arguments = {})
      : key_(std::move(key)), arguments_(std::move(arguments)) {}
  LocalizedText(QString key, std::initializer_list<Argument> arguments)
      : key_(std::move(key)), arguments_(arguments) {}

  const QString& key() const noexcept { return key_; }
  const std::vector<Argument>& arguments() const noexcept { return arguments_; }

  // Several texts shown as one, one per line, each translated on its own: the key is "%@" for the first
  // part and a line feed followed by "%@" for each further part. No parts give the empty key.
  static LocalizedText joining(const std::vector<QString>& parts);
  // The same for UTF-8 texts of the core (the checks of a connection draft).
  static LocalizedText joining(const std::vector<std::string>& parts);

  bool operator==(const LocalizedText& other) const = default;

 private:
  QString key_;
  std::vector<Argument> arguments_;
};

}  // namespace lumarc
