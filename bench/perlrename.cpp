// SPDX-License-Identifier: GPL-3.0-or-later
#include "perlrename.h"

#include "childprocess.h"

namespace zorvel::bench {

void perlRenameRun(const std::string &directory, const std::string &baseName)
{
    // printf is a shell builtin, so 100,000 names do not meet the limit on the arguments of a program.
    const std::string script = "cd -- \"$1\" && printf '%s\\0' * | rename -0 -- \"$2\"";
    const std::string expression =
        "$_ = sprintf('%s%04d%s', '" + baseName + "', $::n++, /(\\.[^.]*)\\z/ ? $1 : '')";
    runProgram({"/bin/bash", "-c", script, "bash", directory, expression});
}

} // namespace zorvel::bench
