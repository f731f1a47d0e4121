#pragma once

// The words the window uses for what the core reports. Nothing the core says reaches the screen as it
// stands: an error becomes one fixed sentence saying what went wrong and what to do next, and the core's
// action words, change summaries, command outcomes, diagnostics, risk and licence labels and metadata values
// become the window's own wording.
//
// Most operations return a Chinese key, which the caller shows through L10n. Three translate their output
// themselves in the user's language, because they build it from pieces: planSummary, localizedScope and
// localizedInheritance.
//
// Every operation is total: it keeps no state, never fails and never returns an empty sentence for an error.
// Patterns are matched by hand, never with a regular-expression engine.

#include <QString>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

class UserFacingText {
 public:
  UserFacingText() = delete;

  enum class MetadataField {
    sourceKind,
    sourceOwnership,
    licenseReview,
    metadataReview,
    integrity,
    status,
    mergePolicy,
    pluginComponent,
    pluginScope
  };

  enum class DiagnosticContext { project, pluginInventory, sourcePreview, plan, skill };

  // One note of a plan as the review shows it: the sentence, with the skill or path it is about where the
  // core names one, and whether it asks the reviewer for care (a note that only informs does not).
  struct PlanNote {
    LocalizedText text;
    bool caution = false;
    bool operator==(const PlanNote&) const = default;
  };

  // ---- errors ----

  // The sentence for a caught error. A coded error of the core is known by its code (exactly, case-sensitive;
  // every code beginning with "MANAGED_BLOCK_" shares the rule-marker sentence). An error without a code is
  // known by its system error: a failed file operation (PlatformError, std::filesystem::filesystem_error)
  // by the file rows (missing, no permission, disk full), a program that could not be started and any other
  // std::system_error by the process rows, a NetworkError by the network sentence. Anything else, an unknown
  // code included, gets the fallback sentence. Two kinds are sentences built from pieces, already in the
  // user's language: a Claude Code file the JSON reader refuses (ClaudeJsonReadError) names the file and what
  // stopped the reader (the place of a syntax error, the number, the key …); a rules text that would not read
  // back (ManagedBlockReadBackError) names the file and the code block the user left open.
  static QString error(const std::exception& error);
  // The same for whatever was thrown; a value that is not a std::exception gets the fallback sentence.
  static QString error(const std::exception_ptr& error);
  // The sentence of a failure to make a user-level plan (the user-level page's, the library's install for one
  // host): a managed skill folder or rules file the user changed or removed, which stops every plan of the host
  // (each keeps or puts back every managed resource), is named with the way out of management that leaves every
  // file; anything else as error() says it.
  static QString userLevelError(const std::exception_ptr& error);
  // A source candidate's issue as the sources page says it: a SKILL.md too large to read in the sentence every
  // place that refuses it uses (with the skill, size and limit the preview recorded); any other issue in the
  // fixed sentence for a skill that cannot be read or failed its checks.
  static QString sourceCandidateIssue(const std::string& issue);
  // The plan folders whose records could not be read and were passed over, one a line.
  static LocalizedText unreadablePlans(const std::vector<std::filesystem::path>& folders);
  // Operation folders whose record cannot be read: named, with what the user can do about them.
  static LocalizedText unreadableOperations(const std::vector<std::filesystem::path>& folders);
  // Whether a sentence is one of those above that report a failure ("nothing to write" and "already
  // applied" do not), so that a status line can show it in the error tone.
  static bool isErrorSentence(QStringView sentence);

  // ---- wording of plans and results ----

  // "add" → "新增", "update"/"replace" → "更新", … ; anything else "未识别操作".
  static QString changeAction(std::string_view action);
  // The closing sentence after an apply: no message (file transactions), or one of the plugin command's
  // three outcomes; any other message, the empty one included, the unrecognised-result sentence.
  static QString applyResult(const std::optional<std::string>& message);
  // Each line of the change's one-line summary rewritten in the window's words and translated; lines are
  // split on "\n" and joined with "\n" again, empty lines included.
  static QString planSummary(const PlannedChange& change);
  // A label of pieces joined by " · ": the first piece translated, the others (paths) kept.
  static QString localizedScope(std::string_view scope);
  // A message about what a project inherits from the user level, translated; a project that could not be
  // read ("项目观察失败：" and the reason) is said in the window's words with the reason translated as a key.
  static QString localizedInheritance(std::string_view message);

  // ---- labels and diagnostics ----

  // The label of a core metadata value; a value the field does not know gives "未识别，需核对".
  static QString metadata(std::string_view value, MetadataField field);
  static QString catalogIssue(const CatalogIssue& issue);
  // The sentence for one diagnostic of the core, by the rules of its context (first matching rule wins).
  static QString diagnostic(std::string_view text, DiagnosticContext context);
  // A note of a plan: the plan rules of `diagnostic`, after the notes about one named skill or path, which
  // keep that name. A note no rule knows gives the unrecognised-notice sentence, with care.
  static PlanNote planNote(std::string_view note);
  static QString pluginRisk(std::string_view label);
  static QString licenseEvidence(std::string_view label);

  // ---- licences of skills and sources (UserFacingLicence.cpp) ----

  // A licence label of the core (SkillOwnLicense::label) as shown: an address whose licence is not judged
  // says so in the language of the window.
  static LocalizedText::Argument licenceLabel(std::string_view label);

  // The licence of a library skill: its own (saying whether it is its source's), else the source's licence
  // that covers it (`sourceEvidence`, the preview's label, with `sourceKind`, the kind of the source's root
  // files kept with it: none when it kept none); none for a skill that has neither (the review state says it).
  static std::optional<LocalizedText> skillLicense(const SkillOwnLicense& own,
                                                   const std::optional<std::string>& sourceEvidence,
                                                   const std::optional<LicenseKind>& sourceKind);
  // A source's previewed skills, counted by their own licences.
  struct SourceLicenceCounts {
    std::size_t total = 0;
    std::size_t withOwn = 0;          // carrying a licence of their own (SkillOwnLicense::hasOwn)
    std::size_t reservingRights = 0;  // of those, the ones whose own licence reserves all rights
  };
  // A source's verdict, counting the skills that carry a licence of their own: the root's licence covers the
  // others; without one, only skills with their own licence may be passed on; and never those whose own
  // licence reserves all rights, which it names as a plan does.
  static LocalizedText sourceLicense(std::string_view evidence, const SourceLicenceCounts& counts);
  // A previewed skill's own licence, whether or not it is the root's, and whether it may be passed on; the
  // file its header points to where that is missing; none when it has none.
  static std::optional<LocalizedText> candidateLicense(const SkillOwnLicense& own, std::string_view evidence);
  // The kind a source's verdict names; none for "no root licence file".
  static std::optional<LicenseKind> evidenceKind(std::string_view evidence);
};

}  // namespace lumarc
