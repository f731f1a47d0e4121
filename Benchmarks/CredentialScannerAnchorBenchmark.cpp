// The plugin journal's redaction of a long run's output against one pass of a secret scanner over the same
// bytes: about twenty JIT-compiled PCRE2 patterns of the kind such scanners use, every match replaced,
// measured in the same run. The output reaches the journal in pieces of its character limit, each
// sanitized as one stream. Counter "ratio": redaction time over the scanner's time. Every planted secret must
// be hidden, or the benchmark fails.
//
// The same on a second mix of another shape (service logs, ServiceLogOutput.hpp). And one long line of a
// service's logfmt records against the same bytes as lines of 1 KB, and a run of base64 against half of it:
// the judgement's time must grow with a line's length, not with its square.

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/LongLines.hpp"
#include "LumarcCoreTests/Credentials/MixedOutput.hpp"
#include "LumarcCoreTests/Credentials/ServiceLogOutput.hpp"

namespace lumarc {
namespace {

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

// Patterns of the kind secret scanners ship: prefixed tokens, key blocks, assignments to credential names.
constexpr std::array<std::string_view, 20> kScannerPatterns = {
    R"(gh[pousr]_[A-Za-z0-9]{36,})",
    R"(github_pat_[A-Za-z0-9_]{60,})",
    R"(glpat-[A-Za-z0-9_-]{20})",
    R"((?:AKIA|ASIA)[A-Z0-9]{16})",
    R"(xox[abposr]-[A-Za-z0-9-]{10,})",
    R"(sk_(?:live|test)_[A-Za-z0-9]{24,})",
    R"(sk-[A-Za-z0-9_-]{32,})",
    R"(AIza[0-9A-Za-z_-]{35})",
    R"(SG\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,})",
    R"(npm_[A-Za-z0-9]{36})",
    R"(eyJ[A-Za-z0-9_-]{5,}\.eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)",
    R"(-----BEGIN [A-Z ]*PRIVATE KEY-----(?s:.*?)-----END [A-Z ]*PRIVATE KEY-----)",
    R"([a-z][a-z0-9+.-]*://[^/\s:@]+:[^/\s@]+@)",
    R"((?i)(?:password|passwd|pwd)\s*[:=]\s*['"]?[^\s'"]{6,})",
    R"((?i)(?:api[_-]?key|apikey)\s*[:=]\s*['"]?[A-Za-z0-9_\-]{16,})",
    R"((?i)(?:secret|token)\s*[:=]\s*['"]?[A-Za-z0-9_\-/+=]{16,})",
    R"((?i)authorization:\s*(?:bearer|basic)\s+[A-Za-z0-9._~+/=-]+)",
    R"((?i)aws_secret_access_key\s*[:=]\s*[A-Za-z0-9/+=]{40})",
    R"([0-9]{8,10}:[A-Za-z0-9_-]{35})",
    R"(https://hooks\.slack\.com/services/[A-Za-z0-9/]+)",
};

std::vector<Code> scannerPatterns() {
  std::vector<Code> codes;
  for (const std::string_view pattern : kScannerPatterns) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                            &offset, nullptr));
    if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    codes.push_back(std::move(code));
  }
  return codes;
}

// One scanner pass: each pattern over the text, every match replaced.
std::string scanned(const std::vector<Code>& codes, std::string text) {
  std::string output;
  for (const Code& code : codes) {
    if (!code) continue;
    PCRE2_SIZE length = text.size() + 256;
    for (int attempt = 0; attempt < 2; ++attempt) {
      output.resize(length);
      const int replaced = pcre2_substitute(
          code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
          PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
          reinterpret_cast<PCRE2_SPTR>("<redacted>"), 10, reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
      if (replaced != PCRE2_ERROR_NOMEMORY) break;
    }
    output.resize(length);
    text.swap(output);
  }
  return text;
}

// The plainest anchor: each pattern's matches found by a loop of pcre2_match over the bytes, nothing
// replaced; the number of matches, so that the loop is not left out.
std::size_t matched(const std::vector<Code>& codes, const std::string& text) {
  std::size_t count = 0;
  for (const Code& code : codes) {
    if (!code) continue;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
    PCRE2_SIZE start = 0;
    // The text's UTF-8 is checked once, by the first call, not again by every later one.
    std::uint32_t options = 0;
    while (start <= text.size() &&
           pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options,
                       data.get(), nullptr) > 0) {
      options = PCRE2_NO_UTF_CHECK;
      const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
      ++count;
      start = offsets[1] > offsets[0] ? offsets[1] : offsets[0] + 1;
    }
  }
  return count;
}

// The output as it reaches the journal: pieces of its character limit (the text is ASCII).
std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < text.size(); at += kSanitizedOutputCharacters)
    parts.push_back(text.substr(at, kSanitizedOutputCharacters));
  return parts;
}

// The journal's redaction of `output` against the scanner's pass over the same bytes, in one run.
void redactAgainstScanner(benchmark::State& state, const mixedoutput::Output& output) {
  const std::vector<Code> codes = scannerPatterns();
  double redactSeconds = 0;
  double scanSeconds = 0;
  double matchSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::string journal;
    for (const std::string_view piece : pieces(output.text)) journal += sanitizedCommandOutput(piece);
    redactSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(scanned(codes, output.text));
    scanSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(matched(codes, output.text));
    matchSeconds += seconds(std::chrono::steady_clock::now() - start);

    for (const std::string& secret : output.secrets) {
      if (journal.find(secret) != std::string::npos) {
        state.SkipWithError(("a planted secret is shown: " + secret).c_str());
        return;
      }
    }
    if (journal.find(kUnredactableOutput) != std::string::npos) {
      state.SkipWithError("a line of the output was withheld");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(output.text.size());
  state.counters["redact_ms"] = redactSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["redact_ms_per_mb"] = redactSeconds * 1e3 / static_cast<double>(state.iterations()) /
                                      (static_cast<double>(output.text.size()) / (1 << 20));
  state.counters["ratio"] = scanSeconds > 0 ? redactSeconds / scanSeconds : 0;
  state.counters["ratio_match"] = matchSeconds > 0 ? redactSeconds / matchSeconds : 0;
}

void BM_RedactMixedOutputAgainstScanner(benchmark::State& state) {
  redactAgainstScanner(state, mixedoutput::mixedOutput(static_cast<std::size_t>(state.range(0))));
}

// 10 MB as well: the time per megabyte must stay the same (linear).
BENCHMARK(BM_RedactMixedOutputAgainstScanner)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

// A second mix of another shape: JSON-lines and logfmt service logs, "kubectl describe", a Terraform plan,
// a compiler's errors.
void BM_RedactServiceLogsAgainstScanner(benchmark::State& state) {
  redactAgainstScanner(state, servicelogs::serviceLogs(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(BM_RedactServiceLogsAgainstScanner)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same records as lines of at most `lineBytes`, cut between two pairs.
std::string asLines(const std::string& line, std::size_t lineBytes) {
  std::string text;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t next = std::min(line.find(' ', at), line.size()) + 1;
    if (next - lineStart > lineBytes && at > lineStart) {
      text += line.substr(lineStart, at - lineStart - 1) + "\n";
      lineStart = at;
    }
    at = next;
  }
  return text + line.substr(lineStart);
}

// A service's logfmt records on one line of `bytes` against the same bytes as lines of 1 KB: the judgement's
// time must grow with a line's length, not with its square, and the line must not be withheld. Counter
// "ratio": the long line's time over the short lines'.
void BM_RedactLongLogfmtLine(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string longLine = longlines::logfmtRecords(bytes);
  const std::string shortLines = asLines(longLine, 1024);
  double longSeconds = 0;
  double shortSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::string kept = redactedCommandOutput(longLine);
    longSeconds += seconds(std::chrono::steady_clock::now() - start);
    if (kept != longLine) {
      state.SkipWithError("the long line was withheld or changed");
      return;
    }

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(redactedCommandOutput(shortLines));
    shortSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["long_ms"] = longSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = shortSeconds > 0 ? longSeconds / shortSeconds : 0;
}

BENCHMARK(BM_RedactLongLogfmtLine)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond)->Iterations(3);

// A run of base64 on one line, of `bytes` against half as many: one value, judged in time linear in its
// length. Counter "ratio": the long run's time over the half's (2 when linear).
void BM_RedactBase64Run(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string run = longlines::base64Run(bytes);
  const std::string half = longlines::base64Run(bytes / 2, 777);
  double runSeconds = 0;
  double halfSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::string kept = redactedCommandOutput(run);
    runSeconds += seconds(std::chrono::steady_clock::now() - start);
    if (kept != kRedactionPlaceholder) {
      state.SkipWithError("the run was not hidden whole");
      return;
    }
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(redactedCommandOutput(half));
    halfSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["run_ms"] = runSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = halfSeconds > 0 ? runSeconds / halfSeconds : 0;
}

BENCHMARK(BM_RedactBase64Run)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// One line of many short fields between two ordinary lines, in the shapes that once ran past a line's
// budget: a query of many items, "a:b:c:…", chained "user:pass@", "export A=1;" chains. Counter
// "of_budget": the text's time over a line's budget of 500 ms (at most 2); the lines around it must stay.
// Counter "ms_per_8kb": the same time per 8 KB of the line, which stays about the same from 8 KB to 128 KB
// where the cost is linear in the line's length.
void BM_RedactLineOfManyFields(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(1)) * 1024;
  std::string line;
  switch (state.range(0)) {
    case 0: line = longlines::queryLine(bytes); break;
    case 1: line = longlines::colonFields(bytes); break;
    case 2: line = longlines::repeated("user:pass@", static_cast<int>(bytes / 10)); break;
    default: line = longlines::repeated("export A=1;", static_cast<int>(bytes / 11)); break;
  }
  const std::string text = "build step 1 ok\n" + line + "\nbuild step 2 ok";
  double totalSeconds = 0;
  bool withheld = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string kept = redactedCommandOutput(text);
    totalSeconds += seconds(std::chrono::steady_clock::now() - start);
    if (!kept.starts_with("build step 1 ok\n") || !kept.ends_with("\nbuild step 2 ok")) {
      state.SkipWithError("a line around the long one was lost");
      return;
    }
    withheld = kept.find(kUnredactableOutput) != std::string::npos;
  }
  state.counters["ms"] = totalSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["of_budget"] = totalSeconds / 0.5 / static_cast<double>(state.iterations());
  state.counters["ms_per_8kb"] =
      state.counters["ms"] / (static_cast<double>(bytes) / static_cast<double>(8 * 1024));
  state.counters["withheld"] = withheld ? 1 : 0;
}

BENCHMARK(BM_RedactLineOfManyFields)
    ->ArgsProduct({{0, 1, 2, 3}, {8, 16, 32, 64, 128}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace lumarc
