#pragma once

// Realistic mixed output of the size a long plugin run prints: a build log, "kubectl describe", a Terraform
// plan, "npm install", logfmt lines, with a few secrets planted in it. Shared by the redaction benchmark and
// the check that the judgement's output over it stays the same from one build to the next.

#include <algorithm>
#include <string>
#include <vector>

namespace lumarc::mixedoutput {

struct Output {
  std::string text;
  std::vector<std::string> secrets;  // every planted secret, each to be hidden
};

// One screen of each kind, its numbers changed by `n` so that no two screens are the same.
inline void appendScreen(Output& output, int n) {
  const std::string i = std::to_string(n);
  std::string& text = output.text;
  // A build log.
  text += "[" + i + "/412] Building CXX object Sources/Core/CMakeFiles/core.dir/Parser" + i + ".cpp.o\n";
  text += "/usr/bin/c++ -DNDEBUG -I/src/include -O2 -g -Wall -Wextra -std=c++20 -MD -MT Parser" + i +
          ".cpp.o -MF Parser" + i + ".cpp.o.d -o Parser" + i + ".cpp.o -c /src/Sources/Core/Parser" + i + ".cpp\n";
  text += "/src/Sources/Core/Parser" + i + ".cpp:" + std::to_string(40 + n % 50) +
          ":12: warning: unused variable 'offset' [-Wunused-variable]\n";
  text += "ccache: hit (direct) 9f2c4e1a7b3d5c8e0f6a1b2c3d4e5f60718293a" + i + "\n";
  // kubectl describe pod.
  text += "Name:             relay-api-7d9f8c6b5-x" + i + "k2p\nNamespace:        staging\nPriority:         0\n";
  text += "Node:             ip-10-0-" + std::to_string(n % 250) + "-17.eu-west-1.compute.internal/10.0.3.17\n";
  text += "Labels:           app=relay-api\n                  pod-template-hash=7d9f8c6b5\n";
  text += "Annotations:      kubectl.kubernetes.io/restartedAt: 2026-12-16T09:21:07Z\n";
  text += "Status:           Running\nIP:               10.42." + std::to_string(n % 250) + ".9\n";
  text += "Containers:\n  api:\n    Container ID:   containerd://4bf92f3577b34da6a3ce929d0e0e4736" + i + "\n";
  text += "    Image:          registry.example.net/relay/api:1." + i + ".0\n";
  text += "    Image ID:       registry.example.net/relay/api@sha256:68e91fea78c6154a6982caa2538dfaa4" + i + "\n";
  text += "    Port:           8080/TCP\n    State:          Running\n      Started:      Wed, 16 Dec 2026 "
          "09:21:07 +0000\n    Ready:          True\n    Restart Count:  0\n";
  text += "    Limits:\n      memory:  512Mi\n    Requests:\n      cpu:     250m\n";
  text += "    Environment:\n      DB_HOST:      db.internal\n      DB_PASSWORD:  <set to the key 'password' in "
          "secret 'relay-db'>  Optional: false\n";
  text += "Events:\n  Type    Reason     Age   From               Message\n";
  text += "  Normal  Scheduled  " + i + "s   default-scheduler  Successfully assigned staging/relay-api to "
          "ip-10-0-3-17\n";
  text += "  Normal  Pulled     " + i + "s   kubelet            Container image already present on machine\n";
  // A Terraform plan.
  text += "  # aws_s3_bucket.logs[" + i + "] will be created\n  + resource \"aws_s3_bucket\" \"logs\" {\n";
  text += "      + arn                         = (known after apply)\n";
  text += "      + bucket                      = \"relay-logs-" + i + "\"\n";
  text += "      + force_destroy               = false\n      + id                          = (known after apply)\n";
  text += "      + tags                        = {\n          + \"Team\" = \"relay\"\n        }\n    }\n";
  text += "Plan: " + i + " to add, 0 to change, 0 to destroy.\n";
  // npm install.
  text += "npm warn deprecated inflight@1.0." + i + ": This module is not supported, and leaks memory.\n";
  text += "added " + std::to_string(300 + n) + " packages, and audited 301 packages in 4s\n";
  text += "found 0 vulnerabilities\n";
  // logfmt.
  text += "ts=2026-12-16T09:21:0" + std::to_string(n % 10) + "Z level=info msg=\"request done\" request_id=7f3e2a9c-"
          "41d0-4b8e-9a57-" + i + " method=GET path=/v1/items status=200 duration_ms=41\n";
  // Now and then a secret, in the places real output puts them.
  if (n % 10 == 0) {
    const std::string token = "ghp_R8kQ2mWz7Lx4Vb9Tn1Yh6Jd3Pc5Fs0Ae" + std::string(6 - std::min<std::size_t>(6, i.size()), 'Q') + i;
    text += "+ git clone https://x-access-token:" + token + "@github.example.net/relay/api.git\n";
    output.secrets.push_back(token);
  }
  if (n % 10 == 5) {
    const std::string password = "Tq8#vLm2Zp" + i;
    text += "export RELAY_DB_PASSWORD='" + password + "'\n";
    output.secrets.push_back(password);
  }
}

// About `bytes` of such output.
inline Output mixedOutput(std::size_t bytes) {
  Output output;
  for (int n = 0; output.text.size() < bytes; ++n) appendScreen(output, n);
  return output;
}

}  // namespace lumarc::mixedoutput
