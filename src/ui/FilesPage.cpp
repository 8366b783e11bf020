#include "ui/FilesPage.h"

#include <QSettings>

namespace ui {

FilesPage::FilesPage(QSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName("Frame3");
}

FilesPage::~FilesPage() = default;

engine::ConversionList& FilesPage::conversionList() { return list_; }

std::string FilesPage::destinationDirectory() const { return {}; }

void FilesPage::restoreLocations() {}

void FilesPage::refreshSourceList() {}

void FilesPage::conversionListChanged() {}

}  // namespace ui
