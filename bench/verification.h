// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "testdirectory.h"

#include <string>
#include <vector>

namespace zorvel::bench {

// A file as a run must leave it: its name, and the name it was created with.
struct ExpectedFile
{
    std::string name;
    std::string created;
};
using ExpectedFiles = std::vector<ExpectedFile>;

// How a run orders the names it lists.
using NameOrder = bool (*)(const std::string &, const std::string &);
bool caseInsensitiveOrder(const std::string &a, const std::string &b);
// Case-insensitive, runs of digits compared as numbers.
bool naturalOrder(const std::string &a, const std::string &b);

// "FaileName_" + sequence text + extension, as both passes form names.
std::string sequenceName(const std::string &head, long number, const std::string &oldName);

// The two passes: the names numbered in list order to temporary names, those listed again in the same
// order and numbered to final names.
ExpectedFiles afterTwoPasses(const std::vector<std::string> &names, NameOrder order,
                             const std::string &baseName);
// One pass straight to the final names.
ExpectedFiles afterOnePass(const std::vector<std::string> &names, NameOrder order,
                           const std::string &baseName);

// Throws unless the directory holds exactly these files, each name the file it should: the one created
// under the name expected for it.
void verifyDirectory(const std::string &path, const ExpectedFiles &expected, const CreatedFiles &created);

} // namespace zorvel::bench
