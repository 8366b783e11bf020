#pragma once
// The main window: the four tabs of SSTab1, GO, Undo last, Help and Exit. It turns its controls
// into RenameOptions for the engine and shows what the engine has to say.
#include "engine/UserInterface.h"
#include "engine/modNyttNavnMotor.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QSettings;
class QTimer;
class QTabWidget;
class QUrl;

namespace ui {

class BackgroundJob;
class FilesPage;
class LiveNames;
class Mp3OptionsPage;
class MiscPage;
class NewFileNamePage;

class frmMain : public QWidget, public engine::UserInterface {
    Q_OBJECT
public:
    // undoLogPath empty: undo.dat in the per-user data directory.
    explicit frmMain(QSettings& settings, std::string undoLogPath = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    static QString caption();
    // The help page: the application directory followed by "/help/help.htm", joined as text.
    static QString helpPath();

    // What opens the help page; false when the call could not be made at all. Tests put a
    // recorder here; empty means the desktop's handler.
    using HelpOpener = std::function<bool(const QUrl&)>;
    static void setHelpOpener(HelpOpener opener);

    engine::RenameOptions renameOptions() const;
    // The new-name column shows what GO would do now: no change waits for its dry run.
    bool newNamesSettled() const;

    QTabWidget* SSTab1;
    FilesPage* filesPage;
    NewFileNamePage* newFileNamePage;
    Mp3OptionsPage* mp3OptionsPage;
    MiscPage* miscPage;
    QPushButton* cmdUndo;
    QPushButton* cmdPreview;
    QPushButton* cmdGO;
    QPushButton* cmdHelp;
    QPushButton* cmdEnd;
    // The line at the foot of the window: what the last run or undo came to.
    QLabel* lblStatus;

    // engine::UserInterface
    void showMessage(const std::string& text) override;
    void showReport(const std::string& text) override;
    Answer ask(const std::string& question) override;
    void setBusy(bool busy) override;
    void refreshSourceList() override;
    void setUndoEnabled(bool enabled) override;
    void showSummary(const std::string& text) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The controls at the places of the twips table, grown or moved by what the window has
    // beyond its first size.
    void layOut();
    void geometryChanged();
    void writeGeometry();
    void Form_Load(QSettings& settings);
    void cmdGO_Click();
    void cmdUndo_Click();
    void cmdPreview_Click();
    void cmdHelp_Click();
    void cmdEnd_Click();
    // GO, Undo and Preview on the job's thread; the new names wait meanwhile.
    void runJob(const QString& name, const std::function<void()>& work);

    // The engine runs on the job's thread and speaks through it.
    std::unique_ptr<BackgroundJob> job_;
    std::unique_ptr<engine::RenameEngine> engine_;
    LiveNames* liveNames_ = nullptr;
    // GO's own copy of the conversion list: the page's views go on reading theirs meanwhile.
    std::optional<engine::ConversionList> runList_;
    bool busy_ = false;
    QSettings& settings_;
    QTimer* geometryTimer_ = nullptr;
    // The report the status line's summary speaks of; empty when it speaks of none.
    QString lastReport_;
};

}  // namespace ui
