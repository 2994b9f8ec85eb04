// SPDX-License-Identifier: GPL-3.0-or-later
#include "passsync.h"

#include "filesystem.h"

namespace zorvel {

int syncPass(FileSystem &fs, int dirFd, const std::vector<QByteArray> & /*renamedNames*/)
{
    return fs.sync(dirFd);
}

} // namespace zorvel
