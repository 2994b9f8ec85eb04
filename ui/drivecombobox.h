// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "volumes.h"

#include <QComboBox>

namespace zorvel {

class DirectoryListBox;

// The drive box: the mounted volumes, each remembering its own current directory for the session.
// Choosing one opens that directory in the linked directory list; the box follows the list's directory.
class DriveComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Lists the volumes mounted now.
    explicit DriveComboBox(QWidget *parent = nullptr);

    // Lists these volumes instead, each at its mount point but the one holding the listed directory,
    // which is selected and stays there.
    void setVolumes(Volumes volumes);

    void setDirectoryList(DirectoryListBox *directoryList);
    // Takes the style's icons again, for an icon theme that has some of its own.
    void takeStyleIcons();

    void showPopup() override;

private:
    QIcon volumeIcon(const Volume &volume) const;
    void enterVolume(int index);
    void followDirectory(const QByteArray &directory);

    Volumes m_volumes;
    std::vector<QByteArray> m_directories; // each volume's current directory
    DirectoryListBox *m_directoryList = nullptr;
};

} // namespace zorvel
