#pragma once

// Host files for the MCP pages' tests, in temporary homes: Codex's config.toml with an HTTP server this
// system does not manage whose address carries a token, and Claude Code's .claude.json with a stdio server
// "files" (three arguments and an environment map) and a stdio server whose command carries a token.

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

class MCPFixture {
 public:
  MCPFixture() {
    writeFile(codexConfig(), "model = \"o3\"\n\n[mcp_servers.remote]\nurl = \"https://mcp.example.test/s?token=abc123\"\n");
    writeFile(claudeJson(), R"({
  "mcpServers": {
    "files": {"type": "stdio", "command": "npx", "args": ["-y", "server-files", "/srv/files"],
              "env": {"FILES_ROOT": "/srv/files"}},
    "secret": {"type": "stdio", "command": "run --token=s3cr3t", "args": []}
  }
}
)");
    model = homes.model();
  }

  std::filesystem::path codexConfig() const { return homes.home() / ".codex" / "config.toml"; }
  std::filesystem::path claudeJson() const { return homes.claudeUserFile(); }

  MCPObservedServer server(const std::string& name) const {
    for (const MCPConfigurationInspection& inspection : model->mcpConfigInspections()) {
      for (const MCPObservedServer& server : inspection.servers) {
        if (server.name == name) return server;
      }
    }
    throw std::runtime_error("no server " + name);
  }

  ModelHomes homes;
  std::unique_ptr<AppModel> model;
};

}  // namespace lumarc::testing
