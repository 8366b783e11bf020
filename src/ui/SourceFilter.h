#pragma once
// The pattern of the source list's filter: "All files (*.*)", "MP3 files (*.mp3)" or what the
// user types ("*live*", "*.mp3;*.mp2"). Letter case does not count, as in Windows' own boxes.
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace ui {

class SourceFilter {
public:
    // The texts the drop-down offers, the first one the default.
    static const QStringList& choices();

    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool matchesAll() const { return patterns_.empty(); }
    bool matches(const std::string& name) const;

private:
    QString text_;
    std::vector<QRegularExpression> patterns_;  // none: every name
};

}  // namespace ui
