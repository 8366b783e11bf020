#include "ui/SortOrder.h"

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Runs of digits compare as numbers, everything else character by character. The same on
// every system: the C locale's collation, which tests and many servers run in, knows
// neither numbers nor letter case.
int compareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == QLatin1Char('0')) ++si;
            while (sj < b.size() && b[sj] == QLatin1Char('0')) ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

}  // namespace

std::vector<int> sortedOrder(const std::vector<QString>& texts, Qt::SortOrder order) {
    std::vector<QString> folded;
    folded.reserve(texts.size());
    for (const QString& text : texts) folded.push_back(text.toCaseFolded());
    std::vector<int> positions(texts.size());
    std::iota(positions.begin(), positions.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = compareNatural(folded[static_cast<std::size_t>(a)], folded[static_cast<std::size_t>(b)]);
        return ascending ? c < 0 : c > 0;
    });
    return positions;
}

}  // namespace ui
