/*
 * Answers what lies at a user-level path, as an ownership hash, and refuses paths that leave their
 * root or run through a symbolic link. hash asks first for a managed link's hash, then takes the
 * first known root holding the path and hands over to hashUnderRoot, which runs check before it
 * reads any content. validateSkillsRoot ends in the same check for the skills folder itself. The
 * path helpers and allowedResource compare text without touching the disk, so they rely on
 * standardised locations.
 */
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

#include <algorithm>
#include <utility>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/Support/Text.hpp"

// Construction, paths, the path-safety test and the ownership hash.

namespace lumarc {

namespace {

// The closing "/" keeps a sibling from passing as a child: "/a/bc" starts with "/a/b" but not with
// "/a/b/". A root of "/" already ends in one.
std::string folderPrefix(const std::string& root) { return root == "/" ? root : root + "/"; }

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The first symbolic link at any depth below `folder`, relative to it, in name order.
std::optional<std::string> firstLinkBelow(const FileManager& fileManager, const Path& folder,
                                          const std::string& relative) {
  std::vector<std::string> names = fileManager.listNames(folder);
  // Sorting fixes which link gets reported when a folder holds several, whatever order the disk
  // lists them in.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string entry = relative.empty() ? name : relative + "/" + name;
    const FileType type = fileManager.typeOf(folder / name);
    if (type == FileType::symlink) return entry;
    if (type == FileType::directory) {
      // Depth first, so a link at "a/x" is reported before a link named "b" beside "a". Links are
      // returned above and not entered, so a link cycle cannot trap the recursion.
      if (auto link = firstLinkBelow(fileManager, folder / name, entry)) return link;
    }
  }
  return std::nullopt;
}

}  // namespace

// `locations` is declared before `paths` in the class and so is initialised first, while the
// parameter `paths` still holds its value; swapping the two members would make detect read a
// moved-from object. An empty clock or generator is replaced by the default, so both can be called
// without a test.
GlobalConfigurationManager::GlobalConfigurationManager(LumarcRuntimePaths paths,
                                                       std::optional<GlobalConfigurationLocations> locations,
                                                       FileManager fileManager, Clock clock,
                                                       UuidGenerator idGenerator)
    : locations(locations ? std::move(*locations)
                          : GlobalConfigurationLocations::detect(paths.applicationSupportRoot(),
                                                                 GlobalConfigurationLocations::processEnvironment())),
      paths(std::move(paths)),
      fileManager(std::move(fileManager)),
      clock(clock ? std::move(clock) : Clock(systemNow)),
      idGenerator(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)) {}

GlobalConfigurationState GlobalConfigurationManager::emptyState(MCPHost host) const {
  GlobalConfigurationState state;
  state.revision = idGenerator();
  state.host = host;
  state.skillsPath = locations.skillsRoot(host).string();
  state.rulesPath = locations.rulesURL(host).string();
  return state;
}

Path GlobalConfigurationManager::baselineURL(const Uuid& id) const {
  return locations.stateRoot / "global-baselines" / id.string();
}

std::string GlobalConfigurationManager::rootRelativePath(const Path& url, const Path& root) {
  const std::string path = url.string();
  // The root's length plus its "/": with root "/a" two characters go and "/a/b" gives "b"; with
  // root "/" only one goes.
  const std::size_t skipped = root.string() == "/" ? 1 : root.string().size() + 1;
  return path.size() > skipped ? path.substr(skipped) : std::string();
}

// Joined as text because the path operator "/" would let a relativePath that begins with "/"
// replace the root, hiding it from the later checks.
Path GlobalConfigurationManager::appendRelative(const Path& root, std::string_view relativePath) {
  std::string joined = root.string();
  if (joined != "/") joined.push_back('/');
  joined.append(relativePath);
  return Path(joined);
}

bool GlobalConfigurationManager::isSkillFolderName(std::string_view name) noexcept {
  // The empty test comes first, since front() and begin() + 1 below need at least one character.
  // Names such as "..", ".git" and "-x" fail on their first character.
  if (name.empty() || name.size() > 128 || !isAsciiAlphanumeric(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return isAsciiAlphanumeric(c) || c == '.' || c == '_' || c == '-'; });
}

void GlobalConfigurationManager::check(const Path& url, const Path& root) const {
  const std::string path = url.string();
  // A path that is not UTF-8 could never be recorded (it would become a key of the state file).
  if (!text::isValidUtf8(path) || FileManager::standardize(url).string() != path) {
    throw DeploymentError::pathOutsideRoot(path);
  }
  const std::string rootPath = root.string();
  if (path == rootPath || !path.starts_with(folderPrefix(rootPath))) throw DeploymentError::pathOutsideRoot(path);

  // Walks from the path up to the root and leaves the root itself untested. A link above the path
  // is refused by its own name, while one at the path passes if it yields a managed link hash.
  for (Path current = url; current.string() != rootPath; current = current.parent_path()) {
    if (fileManager.typeOf(current) == FileType::symlink) {
      if (current != url) throw DeploymentError::symlinkDetected(current.string());
      if (!ManagedSkillLink::hash(url, versionsRoot(), fileManager)) throw DeploymentError::symlinkDetected(path);
    }
    // The top folder is its own parent, so without this the loop would not end if the root's text
    // were never met.
    if (current.parent_path() == current) break;
  }
}

bool GlobalConfigurationManager::isLink(const Path& url) const {
  try {
    return fileManager.typeOf(url) == FileType::symlink;
  } catch (const PlatformError&) {
    // An entry that cannot be examined counts as no link, so this answer alone does not prove that
    // a path is free of links.
    return false;
  }
}

void GlobalConfigurationManager::validateSkillsRoot(MCPHost host) const {
  const Path stated = locations.composedSkillsRoot(host);
  const Path resolved = locations.skillsRoot(host);
  const FileType type = fileManager.typeOf(resolved);
  if (type == FileType::missing) {
    // Absence is acceptable only where the composed path is the real one. A difference between the
    // two means a link lies on the way, and isLink catches a dangling link at the skills root
    // itself.
    if (stated != resolved || isLink(stated) || !text::isValidUtf8(stated.string())) {
      // A host folder linked elsewhere (a dotfiles checkout) without its skills folder there yet: the program
      // creates no folder through a link. The refusal names the link, where it points and what to create.
      if (std::optional<TargetPathError> linked = TargetPathError::linkOnPath(stated, locations.home, fileManager)) {
        const Path link(linked->values()[0]);
        // A relative link target counts from the link's own folder, and an absolute one replaces
        // it. With "/h/.claude" linked to "dots/claude" and "/h/.claude/skills" stated, the target
        // is "/h/dots/claude" and the missing folder "/h/dots/claude/skills".
        const Path target = link.parent_path() / Path(linked->values()[1]);
        const Path missing = FileManager::standardize(target / stated.lexically_relative(link));
        throw TargetPathError::linkedToMissingFolder(link.string(), linked->values()[1], missing.string());
      }
      throw DeploymentError::pathOutsideRoot(stated.string());
    }
    return;
  }
  if (type != FileType::directory) throw DeploymentError::pathOutsideRoot(stated.string());
  check(resolved, locations.transactionRoot(host));
}

std::optional<std::string> GlobalConfigurationManager::hash(const Path& url) const {
  if (auto linkHash = ManagedSkillLink::hash(url, versionsRoot(), fileManager)) return linkHash;
  // The first root that holds the path decides how far up check looks for links, so the order
  // matters. With home "/h" and codexRoot "/h/.codex", a file below the latter is checked all the
  // way up to "/h".
  const Path roots[] = {locations.home,
                        locations.stateRoot,
                        locations.codexRoot,
                        locations.claudeRoot,
                        locations.skillsRoot(MCPHost::codex),
                        locations.skillsRoot(MCPHost::claudeCode)};
  for (const Path& root : roots) {
    if (url.string().starts_with(root.string() + "/")) return hashUnderRoot(url, root);
  }
  throw DeploymentError::pathOutsideRoot(url.string());
}

std::optional<std::string> GlobalConfigurationManager::hashUnderRoot(const Path& url, const Path& root) const {
  check(url, root);
  switch (fileManager.typeOf(url)) {
    case FileType::missing: return std::nullopt;
    case FileType::regular: return fileManager.sha256OfFile(url);
    case FileType::directory:
      // Links are looked for before the content is analysed. The error names the link relative to
      // the folder, for example "docs/x".
      if (auto link = firstLinkBelow(fileManager, url, "")) throw DeploymentError::symlinkDetected(*link);
      return SkillAssetCopier::analyze(url, fileManager).contentHash;
    case FileType::symlink:  // the managed-link test above refuses every link it does not recognise
    case FileType::other: break;
  }
  // A pipe, socket or device is never read: reading a pipe would block.
  throw FileTransactionError::unsafeDestination(url.string());
}

std::optional<std::string> GlobalConfigurationManager::ruleBody(std::string_view bytes, std::string_view file) {
  if (!text::isValidUtf8(bytes)) throw GlobalConfigurationError::corruptState();
  if (!file.empty()) ManagedBlocks::requireBlockNotHidden(bytes, kRuleBlockID, file);
  return ManagedBlocks::extract(bytes, kRuleBlockID, kRuleBlockSchema);
}

// The parent must equal the skills root exactly, so with root "/h/skills" the path "/h/skills/a"
// is allowed, while "/h/skills/a/b" and "/h/skills" itself are not.
bool GlobalConfigurationManager::allowedResource(const Path& url, MCPHost host) const {
  const std::string path = url.string();
  if (path == locations.rulesURL(host).string()) return true;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  return parent == locations.skillsRoot(host).string() && isSkillFolderName(std::string_view(path).substr(slash + 1));
}

}  // namespace lumarc
