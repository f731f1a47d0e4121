#include "LumarcApp/Model/Plans/PlanContentMasking.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Credentials/CredentialRedaction.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {
// Stands for each hidden value until the translated placeholder takes its place; the rules never leave
// this byte in a text of their own.
constexpr std::string_view kMark = "\x01";
}  // namespace

QString maskedCredentials(std::string_view text) {
  const credentials::Findings findings = credentials::find(text);
  if (findings.matcherGaveUp) return hiddenValue();
  if (!findings.credential && !findings.addressUserInformation)
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Only the values go: the review still says which option, header or address they belong to.
  const std::optional<std::string> redacted = credentials::redacted(text, kMark);
  if (!redacted) return hiddenValue();
  return QString::fromStdString(*redacted).replace(QString::fromLatin1(kMark.data(), kMark.size()), hiddenValue());
}

QString hiddenValue() {
  return L10n::text(u"<已隐藏>"_s);
}

QString ArgumentMasking::next(std::string_view argument) {
  const mcpcredentials::ArgumentKind kind = scan_.next(argument);
  // Read with the option before it, an argument may be plain though it would not be alone.
  if (kind == mcpcredentials::ArgumentKind::plain)
    return QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
  if (kind == mcpcredentials::ArgumentKind::credential) return maskedCredentials(argument);
  const std::string_view shown = argument.substr(0, scan_.shownPrefix());
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())) + hiddenValue();
}

}  // namespace lumarc
