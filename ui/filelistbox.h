// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"
#include "filesystem.h"
#include "hints.h"

#include <QListView>
#include <QTimer>

namespace zorvel {

// The file list control: shows a FileList, names only, with the list's selection as its own. A name cut off
// at its edge shows whole as the hint over it.
class FileListBox : public QListView, public PointHint
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr, FileSystem &fileSystem = FileSystem::system());

    FileList &fileList() { return m_fileList; }
    const FileList &fileList() const { return m_fileList; }

    QString hintAt(const QPoint &pos) const override;

private:
    void showSelection();
    void takeSelection(const QModelIndex &current);

    FileList m_fileList;
    // A run walks the selection through every entry; the view follows once per turn of the event loop,
    // not once per file (each scroll costs a round trip to the display).
    QTimer m_selectionFollower;
};

} // namespace zorvel
