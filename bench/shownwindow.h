// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Zorvel100.h"
#include "filelistbox.h"
#include "listingwait.h"

#include <QCoreApplication>
#include <QTest>

namespace zorvel::bench {

// Shows the main window and waits until it is on the screen with its first listing; false when it is
// never shown.
inline bool showListed(TForm1 &form)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    waitForListing(form.FileListBox1->fileList());
    QCoreApplication::processEvents();
    return true;
}

} // namespace zorvel::bench
