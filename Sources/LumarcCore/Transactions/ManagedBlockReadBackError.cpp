#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"

#include <utility>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

ManagedBlockReadBackError::ManagedBlockReadBackError(std::string file, std::size_t line, std::string fence)
    : LumarcCodedError("MANAGED_BLOCK_UNREADABLE",
                       line == 0 ? text::filledSlots(managedblocktext::unreadableText, {file})
                                 : text::filledSlots(managedblocktext::unclosedFenceText,
                                                     {file, std::to_string(line), fence})),
      file_(std::move(file)),
      line_(line),
      fence_(std::move(fence)) {}

ManagedBlockReadBackError ManagedBlockReadBackError::unclosedFence(std::string file, std::size_t line,
                                                                   std::string fence) {
  return {std::move(file), line, std::move(fence)};
}

ManagedBlockReadBackError ManagedBlockReadBackError::unreadable(std::string file) {
  return {std::move(file), 0, {}};
}

}  // namespace lumarc
