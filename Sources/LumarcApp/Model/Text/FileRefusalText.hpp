#pragma once

// How a refusal of the file system is worded wherever it is met (a recovery at start-up, an apply): what was
// being done to the path, by the name the file layer gives the call, and what lifts the obstacle, by the errno.

#include <string_view>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Support/FileFlags.hpp"

namespace lumarc::filerefusal {

// The errors by which a file system refuses a step that will go through once the user lifts the obstacle.
bool isRefusal(int errorNumber);
// "移动", "删去", "复制", "读取" or "写入".
LocalizedText operationWord(std::string_view operation);
// What to do about it, ending in "，" so that the way on follows; for EPERM by the flag the path carries.
LocalizedText whatToDo(int errorNumber, RefusingFlag flag = RefusingFlag::none);

}  // namespace lumarc::filerefusal
