#pragma once

// How the preset MCP connection form turns its two raw text fields into a draft's lists when the user saves.
// Nothing is trimmed beyond what is stated: the draft's own normalisation does the rest before the draft
// leaves the form.

#include <QString>
#include <string>
#include <vector>

namespace lumarc {

// One argument per line feed; empty lines dropped, the others kept as typed (a line of spaces stays, a
// carriage return left by pasted Windows lines stays at the end of its argument).
std::vector<std::string> formArguments(const QString& text);
// One name per comma, each trimmed of spaces and tabs; empty pieces dropped; order and repeats kept.
std::vector<std::string> formEnvironmentNames(const QString& text);

// The texts the form starts from: arguments one per line, names joined with ", ".
QString formArgumentsText(const std::vector<std::string>& arguments);
QString formEnvironmentText(const std::vector<std::string>& names);

}  // namespace lumarc
