#pragma once

#include "filelist.h"

#include <QListView>

namespace zorvel {

// The file list control: shows a FileList, names only, with the list's selection as its own.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    FileList &fileList() { return m_fileList; }
    const FileList &fileList() const { return m_fileList; }

private:
    void showSelection(int index);
    void takeSelection(const QModelIndex &current);

    FileList m_fileList;
};

} // namespace zorvel
