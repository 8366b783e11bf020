#pragma once
// The "New file name" tab: tabOptions with the five name parts and the extension choice, and
// the rules that enable only the inputs that matter for the current choices.
#include "engine/RenameOptions.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace ui {

class PartTab;

class NewFileNamePage : public QWidget {
    Q_OBJECT
public:
    explicit NewFileNamePage(QWidget* parent = nullptr);

    // Writes the values of this page's controls into options.
    void readOptions(engine::RenameOptions& options) const;

    QTabWidget* tabOptions;
    std::array<PartTab*, engine::kPartCount> parts{};
    QRadioButton* optExtOld;
    QRadioButton* optExtNew;
    QLabel* lblNewExt;
    QLineEdit* txtNewExt;

private:
    enum class Source { Text, Numbers, ID3, Old };

    void chkUse_Click();
    void source_Click(Source source);
    void scrCount_Change();
    void optExt_Click();
};

}  // namespace ui
