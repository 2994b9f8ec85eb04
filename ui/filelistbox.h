// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"
#include "filesystem.h"
#include "hints.h"

#include <QLabel>
#include <QListView>
#include <QTimer>

namespace zorvel {

// The file list control: shows a FileList, names only, with the list's selection as its own. A name cut off
// at its edge shows whole as the hint over it. A read that the medium leaves unanswered for a while is told
// of in the list's place until it ends.
class FileListBox : public QListView, public PointHint
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr, FileSystem &fileSystem = FileSystem::system());

    FileList &fileList() { return m_fileList; }
    const FileList &fileList() const { return m_fileList; }

    QString hintAt(const QPoint &pos) const override;

    // What stands in the list's place while the medium does not answer; hidden otherwise.
    QLabel *silenceNotice() const { return m_silenceNotice; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSelection();
    void takeSelection(const QModelIndex &current);
    void followReading();

    FileList m_fileList;
    // A run walks the selection through every entry; the view follows once per turn of the event loop,
    // not once per file (each scroll costs a round trip to the display).
    QTimer m_selectionFollower;
    QLabel *m_silenceNotice;
    QTimer m_readingFollower;
};

} // namespace zorvel
