#pragma once

// What an interactive interpreter or a debugger prints when it is asked for a credential: the line after
// "(Pdb) p self.smtp_password", "In [4]: app.config[\"MAIL_PASSWORD\"]", "(lldb) po credential.password",
// "(byebug) password", ">>> os.environ['API_TOKEN']" is the credential's value. The expression is known by
// the name it ends in (CredentialValues.hpp), the prompt by its form: a debugger's name in brackets, a
// name or number before ">" ("jshell>", "iex(1)>", "irb(main):001:0>", "1>"), ">>>", ">", or "In [N]:".
// Pure functions of their text.

#include <cstddef>
#include <optional>
#include <string_view>

namespace lumarc::credentials {

// Whether `line` is a prompt followed by an expression that reads a credential: a name whose last part is
// a strong credential's, or a member or subscript that ends in one; after a printing command ("p", "po",
// "print", "puts", "pp", "display", "expr") or as the expression itself. An assignment or a call with
// arguments is none.
bool evaluatesCredential(std::string_view line);

// Where the value starts on a line an evaluation printed: after the result's mark ("Out[4]: ", "=> ",
// "$1 = ", "jshell's "$1 ==> ", "res0: String = ", "- some : "), or at the line's first character that is no
// blank.
std::size_t evaluatedValueStart(std::string_view line);

}  // namespace lumarc::credentials
