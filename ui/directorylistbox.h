// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"
#include "hints.h"
#include "volumes.h"

#include <QByteArray>
#include <QListWidget>

namespace zorvel {

class FileListBox;

// The directory list: one line per level of the linked file list's directory from its volume's mount
// point down, then that directory's subdirectories. Opening a line sets it as the file list's directory,
// which is the one place the listed directory changes; the lines follow the file list's listings. Over a
// line it cuts off at its edge, the hint is the whole line.
class DirectoryListBox : public QListWidget, public PointHint
{
    Q_OBJECT

public:
    explicit DirectoryListBox(QWidget *parent = nullptr);

    // Each line's full path, as the bytes the file system gave.
    static constexpr int pathRole = Qt::UserRole;

    void setFileList(FileListBox *fileList);
    // The mount points the levels start from; "/" where none holds the directory.
    void setVolumes(Volumes volumes);

    // The file list's directory; empty while none is linked.
    QByteArray directory() const;

    // Opens the path: it becomes the file list's directory, or, if it is that already, the file list
    // reads it again (a directory made again at the path is taken). Where it cannot be read all stays as
    // it was, and ended is told, or, without one, the error box.
    void setDirectory(const QByteArray &path, FileList::ReadEnded ended = {});

    // Takes the style's icons again, for an icon theme that has some of its own.
    void takeStyleIcons();

    QString hintAt(const QPoint &pos) const override;

Q_SIGNALS:
    void directoryChanged(const QByteArray &directory);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openLine(QListWidgetItem *line);
    void showLines();

    FileListBox *m_fileList = nullptr;
    Volumes m_volumes;
    QIcon m_openIcon;
    QIcon m_closedIcon;
    int m_levelLines = 0; // the lines of the directory and the levels above it, open folders
};

} // namespace zorvel
