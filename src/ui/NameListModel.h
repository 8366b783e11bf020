#pragma once
// List models over byte-string names, so that the views ask only for the rows they show and
// a refill is one reset instead of one widget item per name.
#include "engine/ConversionList.h"

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace ui {

// A name as the user sees it: bytes that are not UTF-8 show as replacement characters.
QString decodedName(const std::string& bytes);

class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<std::string>& names() const { return names_; }
    void setNames(std::vector<std::string> names);
    void append(const std::vector<std::string>& names);
    // Drops the given rows (ascending, each once) in one pass.
    void removeRowsAt(const std::vector<int>& ascendingRows);
    void clear() { setNames({}); }

private:
    std::vector<std::string> names_;
};

// One column of the conversion list: the names (lstConvert) or the directories (lstPath).
class ConversionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Field { Name, Directory };
    ConversionListModel(const engine::ConversionList& list, Field field, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The list grew at its end: the new rows appear, selections of the old ones stay.
    void entriesAppended();
    // Anything else changed: the view starts over.
    void entriesReset();

private:
    const engine::ConversionList& list_;
    Field field_;
    int rows_ = 0;
};

}  // namespace ui
