/*
 * Maps each component kind to its identifier, title key and symbol, and builds the detail lines
 * that join a host, a scope and a last part. Titles are returned as untranslated keys, so the
 * caller has to translate them, while the detail lines come back ready to show.
 */
#include "LumarcApp/Views/Presets/PresetComponentText.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Only the scope goes through the translation; the host and the last part are inserted unchanged.
QString joined(std::string_view host, const QString& scopeKey, const QString& last) {
  return QString::fromUtf8(host) + u" · "_s + L10n::text(scopeKey) + u" · "_s + last;
}

}  // namespace

std::string_view rawValue(PresetComponent component) noexcept {
  switch (component) {
    case PresetComponent::skills:
      return "skills";
    case PresetComponent::plugins:
      return "plugins";
    case PresetComponent::mcp:
      return "mcp";
    case PresetComponent::instructions:
      return "instructions";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers that
  // check enum switches can warn when a new kind is left out.
  return {};
}

QString titleKey(PresetComponent component) {
  switch (component) {
    case PresetComponent::skills:
      return u"技能"_s;
    case PresetComponent::plugins:
      return u"插件"_s;
    case PresetComponent::mcp:
      return u"MCP 服务"_s;
    case PresetComponent::instructions:
      return u"AGENTS 片段"_s;
  }
  return {};
}

QString symbolName(PresetComponent component) {
  switch (component) {
    case PresetComponent::skills:
      return u"wand.and.stars"_s;
    case PresetComponent::plugins:
      return u"puzzlepiece.extension"_s;
    case PresetComponent::mcp:
      return u"point.3.connected.trianglepath.dotted"_s;
    case PresetComponent::instructions:
      return u"text.badge.checkmark"_s;
  }
  return {};
}

QString pluginReferenceDetail(const PresetPluginReference& reference) {
  // A digest shorter than ten characters is shown whole, since left() does not pad, and an empty
  // one leaves the line ending in the separator.
  return joined(displayName(reference.host), QString::fromUtf8(displayName(reference.scope)),
                QString::fromStdString(reference.manifestDigest).left(10));
}

QString mcpDraftDetail(const MCPConfigurationDraft& draft) {
  return joined(displayName(draft.host), QString::fromUtf8(displayName(draft.scope)),
                QString::fromStdString(draft.transport));
}

}  // namespace lumarc
