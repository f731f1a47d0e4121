/*
 * Recognises the core's credential notes by their fixed wording, cuts out the variable name, or
 * the keys and the file, and puts them into the window's own sentences. Keys pass through placeOf,
 * which turns each into words in the current language, before they are joined into one argument. A
 * note of neither form gives nothing, so planNote can go on to its other recognisers.
 */
#include "LumarcApp/Model/Text/MCPCredentialNotes.hpp"

#include <QStringList>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One key in words: the reader is told where to look in the file, by the name the file uses.
QString placeOf(std::string_view key) {
  if (key == "command") return L10n::text(u"启动命令中"_s);
  if (key == "url") return L10n::text(u"服务地址中"_s);
  if (key == "args") return L10n::text(u"参数中"_s);
  for (const std::string_view table : {"env.", "headers.", "http_headers."}) {
    // A bare prefix names no variable or header: "env.TOKEN" gives the name TOKEN, while "env."
    // alone reaches the last return and is shown unchanged.
    if (!key.starts_with(table) || key.size() == table.size()) continue;
    const QString name = utf8(key.substr(table.size()));
    return table == "env." ? L10n::tr(LocalizedText(u"环境变量 %@（env）中"_s, {name}))
                           : L10n::tr(LocalizedText(u"请求头 %@ 中"_s, {name}));
  }
  return utf8(key);
}

// The text between `head` and `tail` of `note`, if it has that form and something between them.
std::optional<std::string_view> between(std::string_view note, std::string_view head, std::string_view tail) {
  // The size test does two jobs: it refuses an empty middle, and it keeps a short note whose head
  // and tail overlap from making the subtraction below wrap around.
  if (!note.starts_with(head) || !note.ends_with(tail) || note.size() <= head.size() + tail.size())
    return std::nullopt;
  return note.substr(head.size(), note.size() - head.size() - tail.size());
}

}  // namespace

QString credentialPlaces(const std::vector<std::string>& keys) {
  QStringList places;
  for (const std::string& key : keys) places << placeOf(key);
  return places.join(L10n::text(u"、"_s));
}

std::optional<UserFacingText::PlanNote> mcpCredentialNote(std::string_view note) {
  if (const auto name = between(note, kTokenOverAddressCredentialsNoteHead, kTokenOverAddressCredentialsNoteTail)) {
    return UserFacingText::PlanNote{
        LocalizedText(
            u"服务地址带有用户名或密码，但连接时 AI 工具会改为发送环境变量 %@ 中的令牌（Authorization: Bearer）：服务器收到的是这个令牌，而不是地址中的凭据。"_s,
            {utf8(*name)}),
        true};
  }
  const auto inside = between(note, kPlainTextPlacesNoteHead, kPlainTextPlacesNoteTail);
  if (!inside) return std::nullopt;
  const std::string_view middle = kPlainTextPlacesNoteMiddle;
  const std::size_t split = inside->find(middle);
  // Text is needed on both sides of the middle: a split at 0 would leave no keys, and a middle
  // that ends the text would leave no file to name.
  if (split == std::string_view::npos || split == 0 || split + middle.size() >= inside->size()) return std::nullopt;
  std::vector<std::string> keys;
  std::string_view listed = inside->substr(0, split);
  constexpr std::string_view separator = "、";
  // Takes one key per pass: "env.A、url" yields "env.A", then "url". On the last pass next is npos,
  // so substr takes the whole rest and the loop ends after storing it. The separator is several
  // bytes long in UTF-8, hence its size() rather than 1.
  for (std::size_t next = listed.find(separator);; next = listed.find(separator)) {
    keys.emplace_back(listed.substr(0, next));
    if (next == std::string_view::npos) break;
    listed.remove_prefix(next + separator.size());
  }
  return UserFacingText::PlanNote{
      LocalizedText(u"疑似凭据写在%@，将以明文写入 %@；请改用环境变量。"_s,
                    {credentialPlaces(keys), utf8(inside->substr(split + middle.size()))}),
      true};
}

}  // namespace lumarc
