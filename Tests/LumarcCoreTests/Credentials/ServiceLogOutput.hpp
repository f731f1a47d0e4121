#pragma once

// Mixed output of another shape than MixedOutput.hpp's: a service's logs as JSON lines and as logfmt with
// ids, hashes and addresses, "kubectl describe deployment", a Terraform plan that changes resources in place,
// a compiler's errors with their notes and carets, with a few secrets planted in it. The redaction benchmark
// measures it as a second mix against the same anchor.

#include <string>

#include "LumarcCoreTests/Credentials/MixedOutput.hpp"

namespace lumarc::servicelogs {

// One screen of each kind, its numbers changed by `n` so that no two screens are the same.
inline void appendServiceScreen(mixedoutput::Output& output, int n) {
  const std::string i = std::to_string(n);
  const std::string ms = std::to_string(3 + n % 97);
  std::string& text = output.text;
  // JSON lines.
  for (int k = 0; k < 3; ++k) {
    const std::string r = std::to_string(n * 3 + k);
    text += "{\"time\":\"2026-12-16T09:21:" + std::to_string(10 + k * 7) + "." + ms +
            "Z\",\"level\":\"info\",\"logger\":\"http.access\",\"msg\":\"handled request\",\"request_id\":\"c0a8" +
            r + "-9e2b-4f11-8d3c-5a7e21b0f" + r + "\",\"trace_id\":\"4bf92f3577b34da6a3ce929d0e0e" + r +
            "\",\"method\":\"POST\",\"path\":\"/api/v2/carts/" + r + "/items\",\"status\":201,\"bytes\":" +
            std::to_string(512 + n) + ",\"duration_ms\":" + ms + ",\"remote_addr\":\"10.4." +
            std::to_string(n % 250) + ".17:" + std::to_string(40000 + n % 20000) +
            "\",\"user_agent\":\"Mozilla/5.0 (X11; Linux x86_64)\"}\n";
  }
  // logfmt.
  text += "ts=2026-12-16T09:21:" + std::to_string(10 + n % 50) + "." + ms +
          "Z level=warn caller=store/cache.go:" + std::to_string(200 + n % 90) +
          " msg=\"cache miss\" key=cart:" + i + ":items shard=" + std::to_string(n % 16) +
          " etag=\"W/\\\"5d41402abc4b2a76b9719d911017c5" + i + "\\\"\" dur=" + ms + "ms\n";
  text += "ts=2026-12-16T09:21:" + std::to_string(10 + n % 50) +
          ".9Z level=info caller=server/handler.go:118 msg=\"request done\" method=GET path=/api/v2/orders/" + i +
          " status=200 dur=" + ms + "ms user_id=u-" + std::to_string(70000 + n) + "\n";
  // kubectl describe deployment.
  text += "Name:                   checkout-" + i + "\nNamespace:              shop\nCreationTimestamp:      "
          "Wed, 16 Dec 2026 09:21:07 +0000\nLabels:                 app.kubernetes.io/name=checkout\n";
  text += "Selector:               app.kubernetes.io/name=checkout\nReplicas:               3 desired | 3 "
          "updated | 3 total | 3 available | 0 unavailable\nStrategyType:           RollingUpdate\n";
  text += "Pod Template:\n  Containers:\n   checkout:\n    Image:      ghcr.io/example/checkout:2." + i +
          ".1@sha256:9f2c4e1a7b3d5c8e0f6a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e" + std::to_string(10 + n % 90) +
          "\n    Port:       8443/TCP\n    Environment:\n      STRIPE_KEY:  <set to the key 'stripe' in secret "
          "'checkout'>  Optional: false\n";
  text += "Conditions:\n  Type           Status  Reason\n  ----           ------  ------\n  Available      "
          "True    MinimumReplicasAvailable\nNewReplicaSet:   checkout-" + i + "-6b8f9c7d4 (3/3 replicas created)\n";
  // A Terraform plan that changes a resource in place.
  text += "  # aws_lambda_function.worker[" + i + "] will be updated in-place\n  ~ resource "
          "\"aws_lambda_function\" \"worker\" {\n";
  text += "        id                             = \"worker-" + i + "\"\n      ~ last_modified                  = "
          "\"2026-12-15T08:00:00.000+0000\" -> (known after apply)\n";
  text += "      ~ source_code_hash               = \"n2qPxGAkVuF9xbNFgmjQaJCUA8sd" + i +
          "=\" -> \"Yh6Jd3Pc5Fs0AeR8kQ2mWz7Lx4Vb9Tn" + i + "=\"\n";
  text += "        tags                           = {\n            \"Team\" = \"shop\"\n        }\n    }\n";
  text += "Plan: 0 to add, " + i + " to change, 0 to destroy.\n";
  // A compiler's error, its note and caret.
  text += "src/cart/Pricing.cpp:" + std::to_string(80 + n % 300) + ":17: error: no matching function for call to "
          "'round(const Money&, int)'\n";
  text += "   " + std::to_string(80 + n % 300) + " |     total += round(line.price, 2);\n      |              "
          "  ~~~~~^~~~~~~~~~~~~~~~\n";
  text += "src/cart/Money.hpp:41:8: note: candidate: 'Money round(Money, RoundingMode)'\n";
  text += "make[2]: *** [CMakeFiles/cart.dir/build.make:" + std::to_string(200 + n) + ": "
          "CMakeFiles/cart.dir/src/cart/Pricing.cpp.o] Error 1\n";
  // Now and then a secret, in the places such logs put them.
  if (n % 10 == 3) {
    const std::string key = "sk_live_51Nq8Zx2Lm4Vb7Tn1Yh6Jd3Pc5Fs0Ae" + i;
    text += "{\"time\":\"2026-12-16T09:22:00Z\",\"level\":\"debug\",\"msg\":\"payment client\",\"api_key\":\"" + key +
            "\"}\n";
    output.secrets.push_back(key);
  }
  if (n % 10 == 8) {
    const std::string password = "Riverbank-Otter-" + i;
    text += "ts=2026-12-16T09:22:01Z level=debug msg=\"db connect\" dsn=\"postgres://shop:" + password +
            "@db.internal:5432/shop\"\n";
    output.secrets.push_back(password);
  }
}

// About `bytes` of such output.
inline mixedoutput::Output serviceLogs(std::size_t bytes) {
  mixedoutput::Output output;
  for (int n = 0; output.text.size() < bytes; ++n) appendServiceScreen(output, n);
  return output;
}

}  // namespace lumarc::servicelogs
