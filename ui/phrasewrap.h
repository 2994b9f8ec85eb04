// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFontMetrics;

namespace zorvel {

// Breaks each line of the text after its commas and full stops ("、" "。") and before an opening bracket
// ("（"), as many phrases to a line as fit the width: a line of Japanese may otherwise be broken inside a
// word.
QString wrapAtPhrases(const QString &text, const QFontMetrics &metrics, int width);

} // namespace zorvel
