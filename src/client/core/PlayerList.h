#pragma once
// The room's player list: one entry per logged-in player, keyed "_" + its
// connection id, with the nickname, the score, bold for a player who takes
// part (away flag 0) and a text colour by game role. It is a model, so the
// main window and the floating chat bar show the same entries: the main
// window the model itself, the chat bar a second view over it.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>
#include <QSet>
#include <QStandardItemModel>

#include <cstdint>
#include <optional>

namespace dv::client {

namespace colour {
inline const QColor kArtist(0, 180, 0);
inline const QColor kFoundWord(180, 0, 0);
} // namespace colour

// The chat bar's view of the list: the same rows, names, scores and bold,
// but an entry keeps the default text colour until its colour is set after
// the bar opened, as if the bar held a copy without colours that every later
// change reaches too.
class HeldColoursView final : public QIdentityProxyModel {
public:
    // Holds back every entry's colour (the bar opens).
    void HoldColours();
    // The entry with this key, in this row, shows its colour from now on.
    void ShowColour(const QString& key, int row);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QSet<QString> m_shown;
};

class PlayerList {
public:
    // A real room is a handful of players; a server that announces more than
    // this is misbehaving, and its further entries are ignored.
    static constexpr int kMaxEntries = 4096;

    enum Column { UserColumn = 0, ScoreColumn = 1 };
    static constexpr int kKeyRole = Qt::UserRole + 1;

    PlayerList();

    static QString Key(std::int32_t id);

    // Appends an entry at the end. An id already listed is updated in place
    // (the server never reuses an id, so this only happens on a faulty
    // server). False when the list is full.
    bool Add(std::int32_t id, const QByteArray& name, const QByteArray& score, bool bold);
    bool Remove(std::int32_t id);
    void Clear();

    bool Contains(std::int32_t id) const { return m_rows.contains(id); }
    // The entry's text (the nickname), or nothing for an unknown id.
    std::optional<QByteArray> Text(std::int32_t id) const;
    QByteArray Score(std::int32_t id) const;
    bool IsBold(std::int32_t id) const;
    QColor Colour(std::int32_t id) const;

    void SetText(std::int32_t id, const QByteArray& name);
    void SetScore(std::int32_t id, const QByteArray& score);
    void SetBold(std::int32_t id, bool bold);
    void SetColour(std::int32_t id, const QColor& colour);
    void SetAllColours(const QColor& colour);

    int Count() const { return m_model.rowCount(); }
    // The id of the entry in a row, or 0 for no such row.
    std::int32_t IdAt(int row) const;
    int RowOf(std::int32_t id) const;

    QStandardItemModel& model() { return m_model; }
    // The chat bar's view; rows are the model's rows.
    HeldColoursView& barView() { return m_barView; }

private:
    QStandardItem* item(std::int32_t id) const;

    QStandardItemModel m_model;
    HeldColoursView m_barView;
    QHash<std::int32_t, QStandardItem*> m_rows;  // the "User" item of each id
};

} // namespace dv::client
