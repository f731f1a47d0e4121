#pragma once

// A place the program was to write that is not what a write there needs, said with the path and what stands
// there, and the way on: a link where a host's folder or file should be (the program never writes through
// links), a file where a skill folder belongs, a folder where a rules file belongs, a file the system will not let be replaced (a mount
// point). The message is the sentence filled with its values; the window words the same sentence in its
// language from `sentence()` and `values()`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

namespace targetpathtext {

// "%@" for the link and where it points.
inline constexpr const char* linkedText =
    "%@ 是指向 %@ 的符号链接；鸾匣不经由符号链接写入，计划未生成。请把链接换成它所指的文件夹或文件本身（例如把所指的内容移到"
    "这个位置），然后重新生成计划。";
// "%@" for the link, where it points and the folder missing there.
inline constexpr const char* linkedToMissingFolderText =
    "%@ 是指向 %@ 的符号链接，那里还没有 %@ 文件夹；鸾匣不经由符号链接新建文件夹，计划未生成。请先创建这个文件夹（或把链接换成"
    "实际的文件夹），然后重新生成计划。";
// "%@" for the path.
inline constexpr const char* fileInsteadOfFolderText =
    "%@ 处应是一个技能文件夹，现在那里却是一个文件；请先移走或改名这个文件，然后重新生成计划。";
// "%@" for the folder's path and the target that lies in it.
inline constexpr const char* fileInsteadOfFolderAboveText =
    "%@ 处应是一个文件夹（%@ 在它里面），现在那里却是一个文件；请先移走或改名这个文件，然后重新生成计划。";
// "%@" for the path.
inline constexpr const char* folderInsteadOfFileText =
    "%@ 处应是一个规则文件，现在那里却是一个文件夹；请先移走或改名这个文件夹，然后重新生成计划。";
// "%@" for the skill folder's place and where the link there points.
inline constexpr const char* skillFolderLinkedText =
    "%@ 原是鸾匣写入的技能文件夹，现在是指向 %@ 的符号链接，已视为你自己的内容，鸾匣不会写入或删除它。请把链接移走，或在计划中"
    "取消选择这个技能（链接会保留），然后重新生成计划。";
// "%@" for the path.
inline constexpr const char* busyText =
    "系统不允许替换 %@（设备或资源忙）：它很可能是单独挂载进来的文件（例如容器里绑定挂载的配置），只能原地修改，不能整体替换。"
    "文件没有改动；请在挂载的来源处修改它，或改为挂载它所在的文件夹后重新执行计划。";

}  // namespace targetpathtext

class TargetPathError : public LumarcCodedError {
 public:
  static TargetPathError linked(std::string link, std::string pointsTo);  // "PATH_SYMLINK"
  // A link through which a folder would have to be created (`missing`, where the link points).
  static TargetPathError linkedToMissingFolder(std::string link, std::string pointsTo,
                                               std::string missing);        // "PATH_SYMLINK"
  static TargetPathError fileInsteadOfFolder(std::string path);          // "SKILL_TARGET_CONFLICT"
  // A file where a folder above a target belongs (a project's `.claude`, `.claude/skills`).
  static TargetPathError fileInsteadOfFolderAbove(std::string folder, std::string target);  // "SKILL_TARGET_CONFLICT"
  // A folder where a rules file (AGENTS.md, CLAUDE.md) belongs.
  static TargetPathError folderInsteadOfFile(std::string path);          // "RULE_TARGET_CONFLICT"
  static TargetPathError busy(std::string path);                         // "PATH_BUSY"
  // A link of the user's where the program wrote a skill folder: the way on is to move it or deselect the skill.
  static TargetPathError skillFolderLinked(std::string path, std::string pointsTo);  // "SKILL_TARGET_CONFLICT"

  // The link nearest to `path` among `path` and the folders above it up to `root` (exclusive), with where it
  // points: linked(), none when no such component is a link.
  static std::optional<TargetPathError> linkOnPath(const Path& path, const Path& root,
                                                   const FileManager& fileManager);

  const std::string& sentence() const noexcept { return sentence_; }
  const std::vector<std::string>& values() const noexcept { return values_; }

 private:
  TargetPathError(std::string code, const char* sentence, std::vector<std::string> values);

  std::string sentence_;
  std::vector<std::string> values_;
};

}  // namespace lumarc
