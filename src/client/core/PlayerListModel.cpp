/*
 * Presents a PlayerList as a two-column Qt table: nickname and score, bold for players who are not
 * away, each entry in its own colour. The model registers as the list's observer and translates
 * each before and after call into Qt's begin and end row notifications, and field changes into
 * dataChanged for just the affected cells and roles. HeldColoursView sits over it and withholds
 * entry colours until a colour is set or the entry is added after the last HoldColours.
 */
#include "client/core/PlayerListModel.h"

#include "shared/Numbers.h"
#include "shared/Text.h"

#include <QBrush>
#include <QFont>

namespace dv::client {

PlayerListModel::PlayerListModel(PlayerList& players) : m_players(players)
{
    // The list must outlive the model; the destructor detaches it again.
    m_players.setObserver(this);
}

PlayerListModel::~PlayerListModel()
{
    m_players.setObserver(nullptr);
}

QString PlayerListModel::Key(std::int32_t id)
{
    // A key tied to the id, not the row: id 42 gives "_42", which stays the same when other rows
    // are removed.
    return QLatin1Char('_') + QString::number(id);
}

int PlayerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_players.Count();
}

int PlayerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PlayerListModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from other models or out of range before At(row) is used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Player& player = m_players.At(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The score goes through the same wire-to-text conversion as the nickname.
        return FromWire(index.column() == UserColumn ? player.nickname : NumberText(player.score));
    case Qt::FontRole: {
        QFont font;
        font.setBold(!player.away);
        return font;
    }
    case Qt::ForegroundRole:
        return QBrush(player.colour);
    case kKeyRole:
        // The key is given only in the user column, where HeldColoursView looks for it.
        return index.column() == UserColumn ? QVariant(Key(player.id)) : QVariant();
    default:
        return {};
    }
}

QVariant PlayerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == UserColumn ? QStringLiteral("User") : QStringLiteral("Score");
}

Qt::ItemFlags PlayerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void PlayerListModel::aboutToAdd(int row)
{
    // Qt needs the insert announced before the vector grows, which is why the list calls this
    // before push_back.
    beginInsertRows({}, row, row);
}

void PlayerListModel::added()
{
    endInsertRows();
}

void PlayerListModel::aboutToRemove(int row)
{
    beginRemoveRows({}, row, row);
}

void PlayerListModel::removed()
{
    endRemoveRows();
}

void PlayerListModel::aboutToClear()
{
    beginResetModel();
}

void PlayerListModel::cleared()
{
    endResetModel();
}

void PlayerListModel::changed(int row, PlayerField field)
{
    // Away and colour affect both columns, so the default range covers user through score.
    QList<int> roles;
    int firstColumn = UserColumn;
    int lastColumn = ScoreColumn;
    switch (field) {
    case PlayerField::Nickname:
        roles = {Qt::DisplayRole};
        lastColumn = UserColumn;
        break;
    case PlayerField::Score:
        roles = {Qt::DisplayRole};
        firstColumn = ScoreColumn;
        break;
    case PlayerField::Away:
        roles = {Qt::FontRole};
        break;
    case PlayerField::Colour:
        roles = {Qt::ForegroundRole};
        break;
    }
    Q_EMIT dataChanged(index(row, firstColumn), index(row, lastColumn), roles);
}

// ---- the chat bar's view ----------------------------------------------------------------

HeldColoursView::HeldColoursView(PlayerListModel& players)
{
    // Forwards every role unchanged except the foreground colour of entries whose key is not in
    // m_shown.
    setSourceModel(&players);
    // A colour set (even to the value it had) and an entry added show their
    // colour from then on.
    connect(&players, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // Only colour changes mark rows as shown; nickname, score and away changes do not.
                if (roles.contains(Qt::ForegroundRole))
                    showColours(from.row(), to.row());
            });
    connect(&players, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { showColours(first, last); });
}

void HeldColoursView::HoldColours()
{
    // Marks every entry as held and repaints all cells, so views drop to their default text colour
    // until each entry's colour is set again.
    m_shown.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void HeldColoursView::showColours(int firstRow, int lastRow)
{
    // Stores keys rather than row numbers, so a later removal that shifts rows keeps the right
    // entries coloured.
    for (int row = firstRow; row <= lastRow; ++row)
        m_shown.insert(sourceModel()->index(row, PlayerListModel::UserColumn).data(PlayerListModel::kKeyRole).toString());
}

QVariant HeldColoursView::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ForegroundRole &&
        !m_shown.contains(index.siblingAtColumn(PlayerListModel::UserColumn).data(PlayerListModel::kKeyRole).toString()))
        return {};
    return QIdentityProxyModel::data(index, role);
}

} // namespace dv::client
