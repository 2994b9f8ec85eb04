// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace zorvel {

// Gives every row of a list the same fixed height, as the classic list controls have; never less than the
// font's own line height, so that a wider fallback font does not lose underscores and descenders.
class ItemHeightDelegate : public QStyledItemDelegate
{
public:
    ItemHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                qMax(m_height, option.fontMetrics.height())};
    }

private:
    int m_height;
};

} // namespace zorvel
