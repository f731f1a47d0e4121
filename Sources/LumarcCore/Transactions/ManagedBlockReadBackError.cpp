/*
 * Turns the details of a failed read-back into a coded error whose message is ready for the user.
 * Each factory fills the same private constructor with a different mix of line, closing text and
 * blank-line flag, and that mix alone selects the message template.
 */
#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"

#include <utility>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

std::string sentence(const std::string& file, std::size_t line, const std::string& fence,
                     const std::string& closing, bool untilBlankLine) {
  if (line == 0) return text::filledSlots(managedblocktext::unreadableText, {file});
  if (untilBlankLine) {
    return text::filledSlots(managedblocktext::htmlUntilBlankLineText, {file, std::to_string(line), fence});
  }
  if (!closing.empty()) {
    return text::filledSlots(managedblocktext::unclosedHtmlText, {file, std::to_string(line), fence, closing});
  }
  return text::filledSlots(managedblocktext::unclosedFenceText, {file, std::to_string(line), fence});
}

}  // namespace

// The base class is initialized before the members, so the message is built while the strings are
// still intact; only then are they moved from.
ManagedBlockReadBackError::ManagedBlockReadBackError(std::string file, std::size_t line, std::string fence,
                                                     std::string closing, bool untilBlankLine)
    : LumarcCodedError("MANAGED_BLOCK_UNREADABLE", sentence(file, line, fence, closing, untilBlankLine)),
      file_(std::move(file)),
      line_(line),
      fence_(std::move(fence)),
      closing_(std::move(closing)),
      untilBlankLine_(untilBlankLine) {}

ManagedBlockReadBackError ManagedBlockReadBackError::unclosedFence(std::string file, std::size_t line,
                                                                   std::string fence) {
  return {std::move(file), line, std::move(fence), {}};
}

ManagedBlockReadBackError ManagedBlockReadBackError::unclosedHtml(std::string file, std::size_t line,
                                                                  std::string opening, std::string closing) {
  // The closing text must not be empty, or both the message and isHtml() would treat the block as
  // a code fence.
  return {std::move(file), line, std::move(opening), std::move(closing)};
}

ManagedBlockReadBackError ManagedBlockReadBackError::htmlUntilBlankLine(std::string file, std::size_t line,
                                                                        std::string opening) {
  return {std::move(file), line, std::move(opening), {}, true};
}

ManagedBlockReadBackError ManagedBlockReadBackError::unreadable(std::string file) {
  return {std::move(file), 0, {}, {}};
}

}  // namespace lumarc
