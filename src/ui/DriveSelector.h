#pragma once
// The drive selector: one line per drive ("c: [System]") or mounted volume ("/ [label]").
#include "platform/Volumes.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace ui {

class DriveSelector : public QComboBox {
    Q_OBJECT
public:
    explicit DriveSelector(QWidget* parent = nullptr);

    // The selected volume's text, as shown and saved.
    std::string driveText() const;
    std::string mountPoint() const;
    // Select without telling anyone; false when no volume matches.
    bool selectDrive(const std::string& text);
    bool selectVolumeOf(const std::string& path);
    // Whether the selected volume is the one path lies on.
    bool holds(const std::string& path) const;
    // Re-read the mounted volumes, keeping the selected one when it is still there.
    void reload();
    // How often the selector looks for volumes mounted or taken away meanwhile.
    static constexpr int kWatchMilliseconds = 2000;

protected:
    // A stick plugged in since the last look shows up when the list opens.
    void showPopup() override;

private:
    void select(int index);
    void show(std::vector<platform::Volume> volumes);
    void followMounts();
    std::vector<platform::Volume> volumes_;
};

}  // namespace ui
