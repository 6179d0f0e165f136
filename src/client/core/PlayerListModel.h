#pragma once
// The player list as the windows show it: a read-only table of "User" and
// "Score", the nickname bold for a player who takes part and in the entry's
// colour. The main window shows this model; the floating chat bar shows it
// through HeldColoursView.

#include "client/core/PlayerList.h"

#include <QAbstractTableModel>
#include <QIdentityProxyModel>
#include <QSet>

namespace dv::client {

class PlayerListModel final : public QAbstractTableModel, private PlayerListObserver {
public:
    enum Column { UserColumn = 0, ScoreColumn = 1 };
    // The entry's key, "_" + its connection id.
    static constexpr int kKeyRole = Qt::UserRole + 1;

    // Shows the list from now on, and is told of its changes.
    explicit PlayerListModel(PlayerList& players);
    ~PlayerListModel() override;
    PlayerListModel(const PlayerListModel&) = delete;
    PlayerListModel& operator=(const PlayerListModel&) = delete;

    static QString Key(std::int32_t id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void aboutToAdd(int row) override;
    void added() override;
    void aboutToRemove(int row) override;
    void removed() override;
    void aboutToClear() override;
    void cleared() override;
    void changed(int row, PlayerField field) override;

    PlayerList& m_players;
};

// The chat bar's view of the list: the same rows, names, scores and bold,
// but an entry keeps the default text colour until its colour is set after
// the bar opened, as if the bar held a copy without colours that every later
// change reaches too. An entry added after the bar opened shows its colour.
class HeldColoursView final : public QIdentityProxyModel {
public:
    explicit HeldColoursView(PlayerListModel& players);

    // Holds back every entry's colour (the bar opens).
    void HoldColours();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void showColours(int firstRow, int lastRow);

    QSet<QString> m_shown;
};

} // namespace dv::client
