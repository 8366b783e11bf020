#include "ui/Accessibility.h"

#include <QAbstractButton>
#include <QHash>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace ui {
#if QT_CONFIG(accessibility)
namespace {

QString plain(QString caption) {
    // "&&" is a shown ampersand; a single one marks the mnemonic.
    caption.replace(QLatin1String("&&"), QString(QChar(0x1)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0x1), QLatin1Char('&'));
    return caption.trimmed();
}

// The caption of the label that names w (its buddy), if one does.
QString labelFor(const QWidget* w) {
    for (const QLabel* label : w->window()->findChildren<QLabel*>())
        if (label->buddy() == w) return plain(label->text());
    return {};
}

// "First Part, New file name": the captions of the tabs w lies on, innermost first.
QString whereItIs(const QWidget* w) {
    QStringList tabs;
    for (const QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(p->parentWidget());
        const auto* tabWidget = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabWidget) continue;
        const int i = tabWidget->indexOf(const_cast<QWidget*>(p));
        if (i >= 0) tabs << plain(tabWidget->tabText(i));
    }
    return tabs.join(QLatin1String(", "));
}

// Controls that show no caption of their own, or whose tooltip is too long for a name; an
// element of a control array by the array's name.
QString givenName(const QWidget* w) {
    static const QHash<QString, QString> names{
        {"SSTab1", "Option pages"},
        {"tabOptions", "Name parts"},
        {"txtText", "Fixed text"},
        {"scrCount", "Step"},
        {"fraNumbers", "Running number"},
        {"fraID3", "Tag field"},
        {"txtNewExt", "New extension"},
        {"txtReplaceSource", "Text to find"},
        {"txtReplaceWith", "Replacement text"},
        {"cboExt", "Ending for the existing file"},
        {"txtID3Separator", "ID3 field separator"},
        {"txtID3NewArtist", "New artist"},
        {"txtID3NewAlbum", "New album"},
        {"txtID3NewComment", "New comment"},
        {"txtID3NewYear", "New year"},
        {"cboID3NewGenre", "New genre"},
        {"txtID3NewTitle", "New title"},
        {"frmID3Title", "New title"},
        {"scrID3Num", "Title number step"},
        {"fraID3NumOrder", "Title number order"},
        {"cboSourceFilter", "Source filter"},
        {"filSourceFilelist", "Source directory listing"},
        {"lstPath", "Directories of the files to convert"},
        {"filDest", "Destination directory listing"},
        {"lblStatus", "Status"},
        {"cmdUp", "Move up"},
        {"cmdDown", "Move down"},
        {"frmPreview", "Preview"},
        {"lstPreview", "What GO would do"},
        {"frmReport", "Report"},
        {"txtReport", "Report text"},
    };
    QString key = w->objectName();
    if (const qsizetype cut = key.lastIndexOf(QLatin1Char('_')); cut > 0) key.truncate(cut);
    return names.value(key);
}

bool hasWords(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString nameOf(const QWidget* w) {
    if (const QString given = givenName(w); !given.isEmpty()) return given;
    // "-->" says nothing read aloud: its tooltip does.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && hasWords(b->text())) return plain(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty()) return plain(l->text());
    if (const auto* g = qobject_cast<const QGroupBox*>(w); g && !g->title().isEmpty()) return plain(g->title());
    if (const QString label = labelFor(w); !label.isEmpty()) return label;
    if (w->toolTip().isEmpty()) return whereItIs(w).section(QLatin1String(", "), 0, 0);  // a tab page
    return w->toolTip();
}

}  // namespace
#endif

void describeControls(QWidget* root) {
#if QT_CONFIG(accessibility)
    // A dialog is named too: a screen reader says "Report", not only the program's title.
    QList<QWidget*> controls = root->findChildren<QWidget*>();
    controls.prepend(root);
    for (QWidget* w : controls) {
        // Qt's own parts of a control (a combo box's line edit, a tab's scroll buttons).
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (w->accessibleName().isEmpty()) w->setAccessibleName(nameOf(w));
        if (!w->accessibleDescription().isEmpty()) continue;
        QString description = w->toolTip();
        if (description.isEmpty() || description == w->accessibleName()) {
            const QString where = whereItIs(w);
            description = where.isEmpty() ? w->accessibleName() : w->accessibleName() + QLatin1String(" (") + where + ')';
        }
        w->setAccessibleDescription(description);
    }
#else
    // A Qt built without accessibility has nothing a screen reader could be told.
    (void)root;
#endif
}

}  // namespace ui
