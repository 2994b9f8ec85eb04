// SPDX-License-Identifier: GPL-3.0-or-later
#include "drivecombobox.h"

#include "directorylistbox.h"
#include "error.h"
#include "errorbox.h"
#include "styleicon.h"

#include <QAbstractItemView>
#include <QPointer>

namespace zorvel {

namespace {

// The classic code for a drive that is not ready.
constexpr int notReady = 21;

} // namespace

DriveComboBox::DriveComboBox(QWidget *parent) : QComboBox(parent)
{
    setVolumes(mountedVolumes());
    // activated comes from the user only (mouse, wheel, arrow keys), never from following the list.
    connect(this, &QComboBox::activated, this, &DriveComboBox::enterVolume);
}

void DriveComboBox::setVolumes(Volumes volumes)
{
    m_volumes = std::move(volumes);
    m_directories.clear();
    clear();
    for (const Volume &volume : m_volumes) {
        m_directories.push_back(volume.mountPoint);
        addItem(volumeIcon(volume), volumeText(volume));
    }
    if (m_directoryList) {
        m_directoryList->setVolumes(m_volumes);
        followDirectory(m_directoryList->directory());
    }
}

void DriveComboBox::takeStyleIcons()
{
    for (size_t i = 0; i < m_volumes.size(); ++i)
        setItemIcon(int(i), volumeIcon(m_volumes[i]));
}

QIcon DriveComboBox::volumeIcon(const Volume &volume) const
{
    return styleIcon(style(),
                     volume.kind == VolumeKind::Network ? QStyle::SP_DriveNetIcon : QStyle::SP_DriveHDIcon);
}

void DriveComboBox::setDirectoryList(DirectoryListBox *directoryList)
{
    if (m_directoryList)
        disconnect(m_directoryList, nullptr, this, nullptr);
    m_directoryList = directoryList;
    if (!m_directoryList)
        return;
    // The list starts its levels at the mount points read here, rather than reading the table again.
    m_directoryList->setVolumes(m_volumes);
    connect(m_directoryList, &DirectoryListBox::directoryChanged, this, &DriveComboBox::followDirectory);
    followDirectory(m_directoryList->directory());
}

void DriveComboBox::showPopup()
{
    // The box is narrow; the open list shows whole mount points and labels. Sized here rather than with
    // the items: the list is made on first use, not before the window's first paint.
    view()->setMinimumWidth(view()->sizeHintForColumn(0));
    QComboBox::showPopup();
}

void DriveComboBox::enterVolume(int index)
{
    if (index < 0 || !m_directoryList)
        return;
    m_directoryList->setDirectory(m_directories[size_t(index)], [box = QPointer(this)](const IoError *error) {
        if (error)
            showErrorBox(box, IoError(notReady));
    });
}

void DriveComboBox::followDirectory(const QByteArray &directory)
{
    const int index = volumeHolding(m_volumes, directory);
    if (index < 0)
        return;
    m_directories[size_t(index)] = directory;
    setCurrentIndex(index);
}

} // namespace zorvel
