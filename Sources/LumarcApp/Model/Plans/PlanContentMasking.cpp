#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

QString maskedCredentials(std::string_view text) {
  const std::string redacted = MCPConfigurationManager::redactedCommand(text);
  // The placeholders are words of the core: translated as data texts.
  if (redacted != text) return L10n::text(QString::fromStdString(redacted));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString hiddenValue() {
  return L10n::text(u"<已隐藏>"_s);
}

QString ArgumentMasking::next(std::string_view argument) {
  return scan_.next(argument) == mcpcredentials::ArgumentKind::valueOfOption ? hiddenValue()
                                                                             : maskedCredentials(argument);
}

}  // namespace lumarc
