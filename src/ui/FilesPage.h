#pragma once
// Frame3 of the "Files" tab: source drive/directory/list, the conversion list with its four
// move commands, and the destination column with New Dir.
#include "engine/ConversionList.h"

#include <QWidget>

#include <string>

class QSettings;

namespace ui {

class FilesPage : public QWidget {
    Q_OBJECT
public:
    explicit FilesPage(QSettings& settings, QWidget* parent = nullptr);
    ~FilesPage() override;

    engine::ConversionList& conversionList();
    // dirDest's path: no trailing separator except at a root.
    std::string destinationDirectory() const;
    // Start-up: restore the four saved locations, or write them on the first start.
    void restoreLocations();
    // Re-read filSourceFilelist and run RefillSourceList.
    void refreshSourceList();
    // The engine changed the list: update lstConvert's view.
    void conversionListChanged();

private:
    QSettings& settings_;
    engine::ConversionList list_;
};

}  // namespace ui
