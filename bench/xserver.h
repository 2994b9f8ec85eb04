// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>

namespace zorvel::bench {

// An X server of the bench's own (Xvfb, without a window manager) for as long as the object lives, so that
// start-ups can also be timed on the platform desktop users have. Empty where Xvfb is missing or does not
// start.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // ":N", or empty.
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace zorvel::bench
