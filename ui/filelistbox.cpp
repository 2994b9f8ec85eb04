// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelistbox.h"

#include "cutoffitem.h"
#include "itemheightdelegate.h"
#include "mediumsilence.h"

#include <QItemSelectionModel>

namespace zorvel {

FileListBox::FileListBox(QWidget *parent, FileSystem &fileSystem) : QListView(parent), m_fileList(fileSystem)
{
    setItemDelegate(new ItemHeightDelegate(12, this));
    // Rows of one height keep layout and scrolling cheap however many files the directory holds.
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // A name wider than the list is cut at its edge, as in the classic list box, rather than shortened
    // with an ellipsis or scrolled to; without its bar the list view does not scroll sideways at all.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setModel(&m_fileList);
    m_selectionFollower.setSingleShot(true);
    m_selectionFollower.setInterval(0);
    connect(&m_selectionFollower, &QTimer::timeout, this, &FileListBox::showSelection);
    connect(&m_fileList, &FileList::selectionIndexChanged, this, [this] {
        if (!m_selectionFollower.isActive())
            m_selectionFollower.start();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &FileListBox::takeSelection);
    // A new reading starts at its first row, not where the last one was scrolled to.
    connect(&m_fileList, &QAbstractItemModel::modelReset, this, &QAbstractItemView::scrollToTop);

    m_silenceNotice = new QLabel(viewport());
    m_silenceNotice->setTextFormat(Qt::PlainText);
    m_silenceNotice->setAlignment(Qt::AlignCenter);
    m_silenceNotice->setWordWrap(true);
    // It covers the entries, which are not what the directory holds now, or not of the one chosen.
    m_silenceNotice->setAutoFillBackground(true);
    m_silenceNotice->setBackgroundRole(QPalette::Base);
    m_silenceNotice->hide();
    // The seconds count up while the read waits.
    m_readingFollower.setInterval(250);
    connect(&m_readingFollower, &QTimer::timeout, this, &FileListBox::followReading);
    connect(&m_fileList, &FileList::readingChanged, this, &FileListBox::followReading);
    // The first listing was started with the list.
    followReading();
}

void FileListBox::followReading()
{
    if (!m_fileList.isReading()) {
        m_readingFollower.stop();
        m_silenceNotice->hide();
        return;
    }
    if (!m_readingFollower.isActive())
        m_readingFollower.start();
    const qint64 waited = m_fileList.readingFor();
    if (waited < silenceNoticed) {
        m_silenceNotice->hide();
        return;
    }
    m_silenceNotice->setText(silenceText(waited));
    m_silenceNotice->setGeometry(viewport()->rect());
    m_silenceNotice->show();
}

void FileListBox::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_silenceNotice->setGeometry(viewport()->rect());
}

QString FileListBox::hintAt(const QPoint &pos) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex row = cutOffItemAt(*this, option, pos);
    return row.isValid() ? m_fileList.displayName(row.row()) : QString();
}

void FileListBox::showSelection()
{
    const QModelIndex row = m_fileList.index(m_fileList.selectionIndex());
    if (row == selectionModel()->currentIndex())
        return;
    if (row.isValid())
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void FileListBox::takeSelection(const QModelIndex &current)
{
    m_fileList.setSelectionIndex(current.isValid() ? current.row() : -1);
}

} // namespace zorvel
