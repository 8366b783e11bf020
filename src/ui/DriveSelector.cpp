#include "ui/DriveSelector.h"

#include "ui/NameListModel.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QTimer>

namespace ui {

DriveSelector::DriveSelector(QWidget* parent) : QComboBox(parent) {
    reload();
    // A stick plugged in shows up in the list by itself, as in the file manager; reading the
    // mount table is cheap, and there is no portable way to be told.
    auto* watch = new QTimer(this);
    watch->setInterval(kWatchMilliseconds);
    connect(watch, &QTimer::timeout, this, &DriveSelector::followMounts);
    watch->start();
}

std::string DriveSelector::driveText() const {
    const int i = currentIndex();
    return i < 0 ? std::string() : platform::volumeText(volumes_[static_cast<std::size_t>(i)]);
}

std::string DriveSelector::mountPoint() const {
    const int i = currentIndex();
    return i < 0 ? std::string() : volumes_[static_cast<std::size_t>(i)].mountPoint;
}

bool DriveSelector::selectDrive(const std::string& text) {
    int i = platform::findVolume(volumes_, text);
    if (i < 0) {
        reload();
        i = platform::findVolume(volumes_, text);
    }
    if (i < 0) return false;
    select(i);
    return true;
}

bool DriveSelector::selectVolumeOf(const std::string& path) {
    const int i = platform::volumeOf(volumes_, path);
    if (i < 0) return false;
    select(i);
    return true;
}

bool DriveSelector::holds(const std::string& path) const {
    const int i = currentIndex();
    return i >= 0 && platform::volumeOf(volumes_, path) == i;
}

void DriveSelector::reload() { show(platform::mountedVolumes()); }

void DriveSelector::followMounts() {
    // Not while the user picks from the open list.
    if (view()->isVisible()) return;
    std::vector<platform::Volume> volumes = platform::mountedVolumes();
    if (volumes != volumes_) show(std::move(volumes));
}

void DriveSelector::show(std::vector<platform::Volume> volumes) {
    const std::string selected = mountPoint();
    const QSignalBlocker blocker(this);
    volumes_ = std::move(volumes);
    clear();
    for (const auto& v : volumes_) addItem(decodedName(platform::volumeText(v)));
    int keep = 0;
    for (std::size_t i = 0; i < volumes_.size(); ++i)
        if (volumes_[i].mountPoint == selected) keep = static_cast<int>(i);
    setCurrentIndex(keep);
}

void DriveSelector::showPopup() {
    reload();
    QComboBox::showPopup();
}

void DriveSelector::select(int index) {
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

}  // namespace ui
