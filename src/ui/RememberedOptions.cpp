#include "ui/RememberedOptions.h"

#include "ui/SettingsKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QWidget>

namespace ui {

namespace {

// Tags and files are changed only on a choice made since the program started: these start
// at "Keep As Is / File is not MP3" and "Don't rename file" every time. The six tag field
// boxes change names even under "Keep As Is", greyed out: their ticks start cleared too,
// while the values typed beside them come back.
bool startsAtItsDefault(const QString& name) {
    static const QStringList names = {"optID3Keep",          "optID3Change",       "optExistingLeave",
                                      "optExistingKill",     "optExistingRename",  "chkID3ChangeArtist",
                                      "chkID3ChangeAlbum",   "chkID3ChangeComment", "chkID3ChangeYear",
                                      "chkID3ChangeGenre",   "chkID3ChangeTitle"};
    return names.contains(name);
}

bool isOptionControl(const QString& name) {
    static const QRegularExpression prefixes("^(chk|opt|txt|cbo|scr)");
    return prefixes.match(name).hasMatch() && !startsAtItsDefault(name);
}

class Store {
public:
    explicit Store(QSettings& settings) : settings_(settings) {}
    bool has(const QWidget* w) const { return settings_.contains(key(w)); }
    QString value(const QWidget* w) const { return settings_.value(key(w)).toString(); }
    void save(const QWidget* w, const QString& value) const {
        settings_.setValue(key(w), value);
        settings_.sync();
    }

private:
    static QString key(const QWidget* w) { return settingsKey(w->objectName()); }
    QSettings& settings_;
};

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

void remember(const Store& store, QWidget* w) {
    const bool saved = store.has(w);
    const QString value = store.value(w);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        if (saved) box->setChecked(value == "1");
        QObject::connect(box, &QCheckBox::toggled, box, [store, box](bool on) { store.save(box, flag(on)); });
    } else if (auto* option = qobject_cast<QRadioButton*>(w)) {
        // Of a group only the chosen one is set; it clears the others itself.
        if (saved && value == "1") option->setChecked(true);
        QObject::connect(option, &QRadioButton::toggled, option,
                         [store, option](bool on) { store.save(option, flag(on)); });
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
        // The field's own length limit applies to a restored text as to a typed one.
        if (saved) field->setText(value);
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [store, field](const QString& text) { store.save(field, text); });
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        // An editable list takes the text as typed; a pick-only list selects its entry if
        // it still has it.
        if (saved) list->setCurrentText(value);
        QObject::connect(list, &QComboBox::currentTextChanged, list,
                         [store, list](const QString& text) { store.save(list, text); });
    } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        bool number = false;
        const int n = value.toInt(&number);
        if (saved && number) bar->setValue(n);  // kept within its range by the bar
        QObject::connect(bar, &QScrollBar::valueChanged, bar,
                         [store, bar](int n) { store.save(bar, QString::number(n)); });
    }
}

}  // namespace

void rememberOptions(QSettings& settings, std::initializer_list<QWidget*> pages) {
    const Store store(settings);
    for (QWidget* page : pages)
        for (QWidget* w : page->findChildren<QWidget*>())
            if (isOptionControl(w->objectName())) remember(store, w);
}

}  // namespace ui
