// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>
#include <optional>

namespace zorvel {

// The text read as a whole number: optional leading spaces, then either an optional sign and decimal
// digits or "$" and hexadecimal digits (either case), nothing after, within the signed 32-bit range.
// Anything else reads as nothing.
std::optional<qint32> readNumber(QStringView text);

} // namespace zorvel
