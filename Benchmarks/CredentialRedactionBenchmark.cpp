// Hiding the credentials in a plugin's output against its anchor, writing the same output as the journal's
// JSON string, measured in the same run. The output is a session of the kind a plugin's hook prints: prompts
// and traces, log lines with ids, hashes and addresses, a public key read back, a few secrets. Counter
// "ratio": redaction time over encoding time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {
namespace {

// One screen of a session, repeated with its numbers changed so that no two lines are the same.
std::string sessionOutput(int screens) {
  std::string output;
  for (int screen = 0; screen < screens; ++screen) {
    const std::string n = std::to_string(screen);
    output += "dev@build-7:~/relay$ make deploy ENV=staging-" + n + "\n";
    output += "+ docker build -t registry.example.net/relay:1." + n + " .\n";
    output +=
        "#7 [3/5] RUN npm ci  sha256:9f2c4e1a7b3d5c8e0f6a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e" + n + "\n";
    output += "2026-12-16T09:21:07." + n + "Z INFO request_id=7f3e2a9c-41d0-4b8e-9a57-" + n +
              "c3d2e1f0a9b8 status=200 duration_ms=41\n";
    output += "2026-12-16T09:21:08Z DEBUG trace=00-4bf92f3577b34da6a3ce929d0e0e47" + n +
              "-00f067aa0ba902b7-01 span ok\n";
    output += "+ curl -fsS -H \"Authorization: Bearer rl_Xc81mQ0pZ7Lk2Vb9Tn4Yh6Jd" + n +
              "\" https://api.example.net/v1/deploy\n";
    output += "$ cat ~/.ssh/deploy.pub\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUP" +
              n + " deploy@relay\n";
    output += "export RELAY_DB_PASSWORD='Quartz Field " + n + "'\n";
    output += "commit 3f9a1c7e5b2d4f6a8c0e1b3d5f7a9c1e3b5d7f" + n + "\nAuthor: Kim <kim@example.net>\n";
    output += "    Merge pull request #" + n + " from relay/fix-timeouts\n";
    output +=
        "  - uses: actions/cache@v4 with key node-modules-Linux-68e91fea78c6154a6982caa2538dfaa4" + n + "\n";
    output += "done in 2." + n + "s, 14 files changed, 3 warnings\n";
  }
  return output;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void BM_RedactSessionOutput(benchmark::State& state) {
  const std::string output = sessionOutput(static_cast<int>(state.range(0)));
  double redactSeconds = 0;
  double encodeSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(credentials::redacted(output, "<已隐藏>"));
    redactSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Json(output).dump());
    encodeSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["bytes"] = static_cast<double>(output.size());
  state.counters["redact_ms"] = redactSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = encodeSeconds > 0 ? redactSeconds / encodeSeconds : 0;
}

BENCHMARK(BM_RedactSessionOutput)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
