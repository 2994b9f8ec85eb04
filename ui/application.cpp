// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

namespace zorvel {

// ProgramName, the first base, is built before QApplication and destroyed after it.
Application::Application(int argc, char *argv[])
    : ProgramName(argc, argv), QApplication(ProgramName::argc, ProgramName::argv)
{
}

} // namespace zorvel
