#include "filelistbox.h"

#include "itemheightdelegate.h"

#include <QItemSelectionModel>

namespace zorvel {

FileListBox::FileListBox(QWidget *parent) : QListView(parent)
{
    setItemDelegate(new ItemHeightDelegate(12, this));
    // Directories of 100,000 files: rows of one height keep layout and scrolling cheap.
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setModel(&m_fileList);
    connect(&m_fileList, &FileList::selectionIndexChanged, this, &FileListBox::showSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &FileListBox::takeSelection);
}

void FileListBox::showSelection(int index)
{
    const QModelIndex row = m_fileList.index(index);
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
