#include "ui/SourceFilter.h"

#include "ui/NameListModel.h"

namespace ui {

const QStringList& SourceFilter::choices() {
    static const QStringList texts{QStringLiteral("All files (*.*)"), QStringLiteral("MP3 files (*.mp3)")};
    return texts;
}

void SourceFilter::setText(const QString& text) {
    text_ = text;
    patterns_.clear();
    // A described choice keeps its patterns in the last brackets.
    QString typed = text.trimmed();
    const qsizetype open = typed.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && typed.endsWith(QLatin1Char(')'))) typed = typed.mid(open + 1, typed.size() - open - 2);
    bool all = false;
    for (QString pattern : typed.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern.isEmpty()) continue;
        // "*.*" and "*" take every name, also one without a dot, as they do on Windows.
        if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) all = true;
        patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                               QRegularExpression::CaseInsensitiveOption);
    }
    if (all) patterns_.clear();
}

bool SourceFilter::matches(const std::string& name) const {
    if (patterns_.empty()) return true;
    const QString shown = decodedName(name);
    for (const QRegularExpression& p : patterns_)
        if (p.match(shown).hasMatch()) return true;
    return false;
}

}  // namespace ui
